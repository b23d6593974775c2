import { describe, expect, it } from "vitest";
import { filtrarUsuarios, SEM_EQUIPE, SEM_FILTROS } from "./filtros";
import { dicaDoPapel, papeisDaCelula, papeisDeCriacao } from "./papeis";
import { posicaoMenu } from "./posicaoMenu";
import type { Usuario } from "./tipos";

const AGORA = Date.parse("2025-03-31T12:00:00Z");
const diasAtras = (d: number) => new Date(AGORA - d * 86_400_000).toISOString();

function pessoa(id: string, campos: Partial<Usuario>): Usuario {
  return {
    id,
    nome: id,
    email: `${id}@loja.com`,
    papel: "operador",
    status: "ativo",
    equipeId: null,
    totpAtivo: false,
    ultimoLoginEm: null,
    podeAlterar: true,
    podeExcluir: true,
    podeVerComo: true,
    ...campos,
  };
}

const PESSOAS = [
  pessoa("sup-sem-recente", { papel: "supervisor", ultimoLoginEm: diasAtras(3) }),
  pessoa("sup-sem-antigo", { papel: "supervisor", ultimoLoginEm: diasAtras(31) }),
  pessoa("sup-sem-nunca", { papel: "supervisor" }),
  pessoa("sup-norte-recente", { papel: "supervisor", equipeId: "norte", ultimoLoginEm: diasAtras(1) }),
  pessoa("op-sem-recente", { ultimoLoginEm: diasAtras(29.9) }),
  pessoa("op-norte-recente", { equipeId: "norte", ultimoLoginEm: diasAtras(2) }),
];

describe("people filters", () => {
  it.each([
    { caso: "none", filtros: SEM_FILTROS, ids: PESSOAS.map((p) => p.id) },
    { caso: "supervisors", filtros: { ...SEM_FILTROS, papel: "supervisor" }, ids: ["sup-sem-recente", "sup-sem-antigo", "sup-sem-nunca", "sup-norte-recente"] },
    { caso: "team norte", filtros: { ...SEM_FILTROS, equipe: "norte" }, ids: ["sup-norte-recente", "op-norte-recente"] },
    { caso: "recent access", filtros: { ...SEM_FILTROS, recentes: true }, ids: ["sup-sem-recente", "sup-norte-recente", "op-sem-recente", "op-norte-recente"] },
    { caso: "supervisors without a team, recent", filtros: { ...SEM_FILTROS, papel: "supervisor", equipe: SEM_EQUIPE, recentes: true }, ids: ["sup-sem-recente"] },
    { caso: "a search, any case and accent, in name or e-mail", filtros: { ...SEM_FILTROS, busca: " NÓRTE-rec " }, ids: ["sup-norte-recente", "op-norte-recente"] },
    { caso: "a search by e-mail domain", filtros: { ...SEM_FILTROS, busca: "@loja" }, ids: PESSOAS.map((p) => p.id) },
    { caso: "a search that matches nobody", filtros: { ...SEM_FILTROS, busca: "zé" }, ids: [] },
  ])("$caso", ({ filtros, ids }) => {
    expect(filtrarUsuarios(PESSOAS, filtros, AGORA).map((p) => p.id)).toEqual(ids);
  });
});

describe("roles", () => {
  it.each([
    { caso: "no assignable list, a seller", atribuiveis: undefined, atual: "operador", papeis: ["leitura", "operador", "supervisor", "admin", "dev"] },
    { caso: "a supervisor's list and an admin row", atribuiveis: ["operador", "leitura"], atual: "admin", papeis: ["leitura", "operador", "admin"] },
    { caso: "an unknown current role", atribuiveis: ["leitura"], atual: "gerente", papeis: ["leitura", "gerente"] },
  ])("role cell, $caso: $papeis", ({ atribuiveis, atual, papeis }) => {
    expect(papeisDaCelula(atribuiveis, atual)).toEqual(papeis);
  });

  it("the create form offers every role but dev without a list, and the list's roles with one", () => {
    expect(papeisDeCriacao(undefined)).toEqual(["leitura", "operador", "supervisor", "admin"]);
    expect(papeisDeCriacao(["operador", "leitura", "operador"])).toEqual(["leitura", "operador"]);
  });

  it.each([
    { papel: "admin", dica: "nível 30 · administrador" },
    { papel: "leitura", dica: "nível 5 · leitura" },
    { papel: "gerente", dica: "nível ? · gerente" },
  ])("tooltip of $papel: $dica", ({ papel, dica }) => {
    expect(dicaDoPapel(papel)).toBe(dica);
  });
});

describe("action menu position", () => {
  const janela = { largura: 1280, altura: 800 };
  const botao = (top: number, right = 1200) => ({ top, bottom: top + 32, right });

  it.each([
    { caso: "room below", botao: botao(100), altura: 160, esperado: { top: 136, right: 80, maxHeight: 800 - 132 - 4 - 12, acima: false } },
    { caso: "near the bottom, more room above", botao: botao(700), altura: 160, esperado: { bottom: 104, right: 80, maxHeight: 696 - 12, acima: true } },
    { caso: "fits below though above has more", botao: botao(500), altura: 160, esperado: { top: 536, right: 80, maxHeight: 800 - 532 - 4 - 12, acima: false } },
    { caso: "too tall for both, more below", botao: botao(300), altura: 900, esperado: { top: 336, right: 80, maxHeight: 800 - 332 - 4 - 12, acima: false } },
    { caso: "a button at the window's right edge", botao: botao(100, 1278), altura: 100, esperado: { top: 136, right: 8, maxHeight: 652, acima: false } },
    { caso: "cramped both ways", botao: { top: 40, bottom: 72, right: 600 }, altura: 300, alturaJanela: 120, esperado: { top: 76, right: 680, maxHeight: 80, acima: false } },
  ])("$caso", ({ botao: b, altura, esperado, alturaJanela = 800 }) => {
    expect(posicaoMenu(b, altura, { ...janela, altura: alturaJanela })).toEqual(esperado);
  });
});
