// Seeded data for the render benchmark: 1,000 people over 12 teams, and 30 days × 20 numbers.
import type { Equipe } from "../../../ui/src/equipes/tipos";
import type { ContaWhatsapp, ItemResumo, ItemSerie } from "../../../ui/src/painel/tipos";
import type { RespostaUsuarios, Usuario } from "../../../ui/src/usuarios/tipos";

function gerador(semente: number) {
  let s = semente >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const NOMES = ["Ana", "Bruno", "Carla", "Davi", "Elis", "Fábio", "Gabriela", "Heitor", "Íris", "João", "Karina", "Lucas"];
const SOBRENOMES = ["Souza", "Dias", "Nunes", "Rocha", "Prado", "Lins", "Mota", "Campos", "Alves", "Melo", "Reis", "Gomes"];
const PAPEIS = ["operador", "operador", "operador", "supervisor", "leitura", "admin"];
const STATUS = ["ativo", "ativo", "ativo", "ativo", "bloqueado", "convidado"];

export function equipes(): Equipe[] {
  return Array.from({ length: 12 }, (_, i) => ({
    id: `e${i}`,
    nome: `Equipe ${i + 1}`,
    pessoas: 0,
    numeros: i,
    arquivadaEm: i === 11 ? "2025-01-01T00:00:00Z" : null,
  }));
}

export function usuarios(quantos: number, agora: number): RespostaUsuarios {
  const sorteio = gerador(7);
  const itens: Usuario[] = Array.from({ length: quantos }, (_, i) => {
    const papel = PAPEIS[Math.floor(sorteio() * PAPEIS.length)];
    const nome = `${NOMES[i % 12]} ${SOBRENOMES[Math.floor(sorteio() * 12)]} ${i}`;
    return {
      id: `u${i}`,
      nome,
      email: `pessoa${i}@empresa.com.br`,
      papel,
      status: STATUS[Math.floor(sorteio() * STATUS.length)],
      equipeId: sorteio() < 0.15 ? null : `e${Math.floor(sorteio() * 12)}`,
      totpAtivo: sorteio() < 0.4,
      ultimoLoginEm: sorteio() < 0.1 ? null : new Date(agora - sorteio() * 60 * 86_400_000).toISOString(),
      podeAlterar: papel !== "admin",
      podeExcluir: papel !== "admin",
      podeVerComo: papel !== "admin",
    };
  });
  return { itens };
}

export function contas(quantas: number): ContaWhatsapp[] {
  return Array.from({ length: quantas }, (_, i) => ({
    id: `n${i}`,
    rotulo: `Número ${i + 1}`,
    statusSessao: i % 7 === 3 ? "DESCONECTADA" : "ATIVA",
  }));
}

export function serie(numeros: ContaWhatsapp[], dias: number, hoje: number): ItemSerie[] {
  const sorteio = gerador(11);
  const itens: ItemSerie[] = [];
  for (const conta of numeros) {
    for (let d = dias; d >= 1; d--) {
      const enviadas = Math.round(40 + sorteio() * 200);
      itens.push({
        contaId: conta.id,
        dia: new Date(hoje - d * 86_400_000).toISOString().slice(0, 10),
        enviadas,
        respostas: Math.round(enviadas * sorteio() * 0.4),
        recebidas: Math.round(enviadas * sorteio() * 0.5),
        contatosNovos: Math.round(enviadas * sorteio() * 0.3),
        falhas: Math.round(sorteio() * 3),
        optouts: sorteio() < 0.2 ? 1 : 0,
      });
    }
  }
  return itens;
}

export function resumo(numeros: ContaWhatsapp[], itens: ItemSerie[]): ItemResumo[] {
  return numeros.map((conta) => {
    const dias = itens.filter((d) => d.contaId === conta.id);
    const soma = (campo: keyof ItemSerie) => dias.reduce((t, d) => t + (d[campo] as number), 0);
    return {
      contaId: conta.id,
      rotulo: conta.rotulo,
      enviadas: soma("enviadas"),
      respostas: soma("respostas"),
      taxaResposta: soma("respostas") / Math.max(1, soma("enviadas")),
      contatosNovos: soma("contatosNovos"),
      falhas: soma("falhas"),
      optouts: soma("optouts"),
    };
  });
}
