import type { NomeIcone } from "../icones/desenhos";
import type { Eu } from "../sessao/tipos";
import { rotasProtegidas } from "./Rotas";

export interface ItemMenu {
  para: string;
  texto: string;
  icone: NomeIcone;
  permissao: string;
  /** The company switches screens on and off by this name; none means always on. */
  tela?: string;
}

/** Derived from the route table, so a screen and its menu item can never disagree on path or permission. */
export const itensMenu: readonly ItemMenu[] = rotasProtegidas.map(({ caminho, permissao, menu }) => ({
  para: caminho,
  texto: menu.texto,
  icone: menu.icone,
  permissao,
  ...(menu.nomeDaTela !== undefined ? { tela: menu.nomeDaTela } : {}),
}));

export function itensVisiveis(eu: Eu): ItemMenu[] {
  return itensMenu.filter(
    (item) =>
      eu.permissoes.includes(item.permissao) && (item.tela === undefined || !eu.menu || eu.menu.includes(item.tela)),
  );
}
