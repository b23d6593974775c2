import { describe, expect, it } from "vitest";
import { contagem, dataHora, diaCompleto, diaMes, nota, numero, taxa, tempoDesde, variacaoNota } from "./formato";

const AGORA = Date.parse("2025-03-10T12:00:00Z");
const antes = (segundos: number) => new Date(AGORA - segundos * 1000).toISOString();

describe("time since an instant", () => {
  it.each([
    { caso: "30 s", segundos: 30, texto: "agora" },
    { caso: "59 s", segundos: 59, texto: "agora" },
    { caso: "1 min", segundos: 60, texto: "1 min" },
    { caso: "45 min", segundos: 45 * 60, texto: "45 min" },
    { caso: "59 min 59 s", segundos: 3599, texto: "59 min" },
    { caso: "1 h", segundos: 3600, texto: "1 h 00" },
    { caso: "125 min", segundos: 125 * 60, texto: "2 h 05" },
    { caso: "23 h 59", segundos: 86_399, texto: "23 h 59" },
    { caso: "24 h", segundos: 86_400, texto: "1 dia" },
    { caso: "49 h", segundos: 49 * 3600, texto: "2 dias" },
    { caso: "a clock behind the server", segundos: -20, texto: "agora" },
  ])("$caso reads '$texto'", ({ segundos, texto }) => {
    expect(tempoDesde(antes(segundos), AGORA)).toBe(texto);
  });

  it("an unreadable instant reads as a dash", () => {
    expect(tempoDesde("ontem", AGORA)).toBe("—");
  });
});

describe("figures", () => {
  it.each([
    { valor: 0, texto: "0" },
    { valor: 1234, texto: "1.234" },
    { valor: 1_234_567, texto: "1.234.567" },
  ])("number $valor reads '$texto'", ({ valor, texto }) => {
    expect(numero(valor)).toBe(texto);
  });

  it.each([
    { valor: 1, texto: "1 conversa" },
    { valor: 0, texto: "0 conversas" },
    { valor: 2, texto: "2 conversas" },
    { valor: 1500, texto: "1.500 conversas" },
  ])("count $valor reads '$texto'", ({ valor, texto }) => {
    expect(contagem(valor, "conversa", "conversas")).toBe(texto);
  });

  it.each([
    { valor: null, texto: "—" },
    { valor: undefined, texto: "—" },
    { valor: 0, texto: "0%" },
    { valor: 0.426, texto: "43%" },
    { valor: 1, texto: "100%" },
  ])("rate $valor reads '$texto'", ({ valor, texto }) => {
    expect(taxa(valor)).toBe(texto);
  });

  it.each([
    { valor: null, nota: "—", variacao: "" },
    { valor: 0, nota: "0,0", variacao: "= 0,0" },
    { valor: 7.25, nota: "7,3", variacao: "↑ 7,3" },
    { valor: -1.2, nota: "-1,2", variacao: "↓ 1,2" },
    { valor: 10, nota: "10,0", variacao: "↑ 10,0" },
  ])("score $valor reads '$nota', as a change '$variacao'", ({ valor, nota: texto, variacao }) => {
    expect(nota(valor)).toBe(texto);
    expect(variacaoNota(valor)).toBe(variacao);
  });
});

describe("dates", () => {
  it("days read as DD/MM and DD/MM/YYYY", () => {
    expect(diaMes("2025-03-07")).toBe("07/03");
    expect(diaCompleto("2025-03-07")).toBe("07/03/2025");
  });

  it.each([null, undefined, "", "amanhã"])("date and time of %s is a dash", (valor) => {
    expect(dataHora(valor)).toBe("—");
  });

  it("a date and time uses the short Brazilian styles", () => {
    expect(dataHora("2025-03-07T15:04:00Z")).toMatch(/^0[67]\/03\/2025,? \d{2}:04$/);
  });
});
