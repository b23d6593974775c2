import type { Ambiente } from "../plataforma/ambiente";
import type { PonteHost } from "../plataforma/ponteHost";
import { criarFonteDemonstracao } from "./fonteDemonstracao";
import { criarFonteHost } from "./fonteHost";

export { AreaConversa } from "./AreaConversa";
export { BarraAbas } from "./BarraAbas";
export { FaixaEnviandoComo } from "./FaixaEnviandoComo";
export { useNumerosDeAbertura } from "./barra/numerosDeAbertura";
export { nomeDaAba } from "./nomeDaAba";
export { useAbas } from "./useAbas";
export { useRelatoArea, useSemAreaForaDaCasca } from "./useRelatoArea";

/** Without a host the page runs on demonstration tabs. */
export function criarAmbiente(ponte: PonteHost | null): Ambiente {
  return { ponte, fonteAbas: ponte ? criarFonteHost(ponte) : criarFonteDemonstracao() };
}
