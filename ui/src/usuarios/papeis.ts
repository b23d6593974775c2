export interface Papel {
  valor: string;
  texto: string;
  explicacao: string;
  nivel: number;
}

export const PAPEIS: readonly Papel[] = [
  { valor: "leitura", texto: "leitura", explicacao: "só vê; não altera nada", nivel: 5 },
  {
    valor: "operador",
    texto: "operador",
    explicacao: "atende as conversas, cuida dos contatos e conecta o próprio número",
    nivel: 10,
  },
  { valor: "supervisor", texto: "supervisor", explicacao: "acompanha a equipe: blacklist, robô e números de todos", nivel: 20 },
  { valor: "admin", texto: "administrador", explicacao: "tudo, inclusive usuários e configurações", nivel: 30 },
  {
    valor: "dev",
    texto: "dev",
    explicacao: "o técnico da empresa: tudo do administrador e o diagnóstico dos números",
    nivel: 35,
  },
];

const porValor = new Map(PAPEIS.map((papel) => [papel.valor, papel]));

export const papelDe = (valor: string): Papel | undefined => porValor.get(valor);

export function textoDoPapel(valor: string): string {
  return papelDe(valor)?.texto ?? valor;
}

/** "nível 20 · supervisor"; an unknown role shows "?" and its raw value. */
export function dicaDoPapel(valor: string): string {
  const papel = papelDe(valor);
  return `nível ${papel?.nivel ?? "?"} · ${papel?.texto ?? valor}`;
}

/** In the roles' own order, unknown values (kept once) at the end. */
function ordenar(valores: Iterable<string>): string[] {
  const conjunto = new Set(valores);
  return [...PAPEIS.map((p) => p.valor).filter((v) => conjunto.has(v)), ...[...conjunto].filter((v) => !porValor.has(v))];
}

/** Roles to offer in the role cells: what the answer allows (every role when it says nothing) plus the current one. */
export function papeisDaCelula(atribuiveis: readonly string[] | undefined, atual: string): string[] {
  return ordenar([...(atribuiveis ?? PAPEIS.map((p) => p.valor)), atual]);
}

/** Roles to offer when creating someone: what the answer allows, or every role but "dev". */
export function papeisDeCriacao(atribuiveis: readonly string[] | undefined): string[] {
  return atribuiveis ? ordenar(atribuiveis) : PAPEIS.map((p) => p.valor).filter((v) => v !== "dev");
}
