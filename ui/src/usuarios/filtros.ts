import type { Usuario } from "./tipos";

export const SEM_EQUIPE = "__sem-equipe";
const TRINTA_DIAS_MS = 30 * 86_400_000;

export interface Filtros {
  /** A role value, or "" for every role. */
  papel: string;
  /** A team id, SEM_EQUIPE, or "" for every team. */
  equipe: string;
  recentes: boolean;
}

export const SEM_FILTROS: Filtros = { papel: "", equipe: "", recentes: false };

export function acessouRecentemente(usuario: Usuario, agora: number): boolean {
  if (!usuario.ultimoLoginEm) return false;
  const instante = Date.parse(usuario.ultimoLoginEm);
  return !Number.isNaN(instante) && agora - instante < TRINTA_DIAS_MS;
}

export function filtrarUsuarios(itens: readonly Usuario[], filtros: Filtros, agora: number = Date.now()): Usuario[] {
  return itens.filter(
    (u) =>
      (filtros.papel === "" || u.papel === filtros.papel) &&
      (filtros.equipe === "" || (filtros.equipe === SEM_EQUIPE ? !u.equipeId : u.equipeId === filtros.equipe)) &&
      (!filtros.recentes || acessouRecentemente(u, agora)),
  );
}
