import type { NomeIcone } from "../icones/desenhos";
import type { Eu } from "../sessao/tipos";

export interface ItemMenu {
  para: string;
  texto: string;
  icone: NomeIcone;
  permissao: string;
  /** The company switches screens on and off by this name; none means always on. */
  tela?: string;
}

export const itensMenu: readonly ItemMenu[] = [
  { para: "/", texto: "Inicio", icone: "inicio", permissao: "me:ler", tela: "inicio" },
  { para: "/blacklist", texto: "Blacklist", icone: "blacklist", permissao: "optout:ler", tela: "blacklist" },
  { para: "/equipes", texto: "Equipes", icone: "usuarios", permissao: "usuarios:ler" },
  { para: "/usuarios", texto: "Usuarios", icone: "usuarios", permissao: "usuarios:ler", tela: "usuarios" },
];

export function itensVisiveis(eu: Eu): ItemMenu[] {
  return itensMenu.filter(
    (item) =>
      eu.permissoes.includes(item.permissao) && (item.tela === undefined || !eu.menu || eu.menu.includes(item.tela)),
  );
}
