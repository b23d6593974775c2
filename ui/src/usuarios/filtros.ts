import type { Usuario } from "./tipos";

export const SEM_EQUIPE = "__sem-equipe";
const TRINTA_DIAS_MS = 30 * 86_400_000;

export interface Filtros {
  /** A role value, or "" for every role. */
  papel: string;
  /** A team id, SEM_EQUIPE, or "" for every team. */
  equipe: string;
  recentes: boolean;
  /** Part of a name or e-mail, as typed; case and accents do not matter. */
  busca: string;
}

export const SEM_FILTROS: Filtros = { papel: "", equipe: "", recentes: false, busca: "" };

const normalizar = (texto: string) => texto.normalize("NFD").replace(/\p{M}/gu, "").toLocaleLowerCase("pt-BR").trim();

export function acessouRecentemente(usuario: Usuario, agora: number): boolean {
  if (!usuario.ultimoLoginEm) return false;
  const instante = Date.parse(usuario.ultimoLoginEm);
  return !Number.isNaN(instante) && agora - instante < TRINTA_DIAS_MS;
}

export function filtrarUsuarios(itens: readonly Usuario[], filtros: Filtros, agora: number = Date.now()): Usuario[] {
  const busca = normalizar(filtros.busca);
  return itens.filter(
    (u) =>
      (busca === "" || normalizar(u.nome).includes(busca) || normalizar(u.email).includes(busca)) &&
      (filtros.papel === "" || u.papel === filtros.papel) &&
      (filtros.equipe === "" || (filtros.equipe === SEM_EQUIPE ? !u.equipeId : u.equipeId === filtros.equipe)) &&
      (!filtros.recentes || acessouRecentemente(u, agora)),
  );
}
