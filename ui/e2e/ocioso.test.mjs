import assert from "node:assert/strict";
import { after, describe, it } from "node:test";
import { semSessao } from "./backend.mjs";
import { criarEmpresa } from "./empresa.mjs";
import { CANAIS, instalarHostFalso } from "./hostFalso.mjs";
import { comNavegador } from "./navegador.mjs";
import { iniciarServidor } from "./servidor.mjs";

// Each frame of an animation is a repaint of the whole page in the desktop host: whatever moves
// on a screen left alone must stop by itself, within about half a minute.
const PRAZO_DO_MOVIMENTO_MS = 31_000;

const abertos = [];
async function servir(api) {
  const servidor = await iniciarServidor(api);
  abertos.push(servidor);
  return servidor;
}
after(async () => {
  await Promise.all(abertos.map((s) => s.fechar()));
});

/** The animations running now: what moves and when it stops ("nunca" for never). */
const emCurso = (pagina) =>
  pagina.evaluate(() =>
    document
      .getAnimations()
      .filter((a) => a.playState === "running")
      .map((a) => {
        const alvo = a.effect?.target;
        const fim = a.effect?.getComputedTiming().endTime;
        return {
          alvo: `${alvo?.tagName?.toLowerCase()}.${alvo?.getAttribute?.("class") ?? ""}`,
          nome: a.animationName ?? a.transitionProperty ?? "",
          fim: Number.isFinite(fim) ? fim : "nunca",
        };
      }),
  );

function pararaoSozinhas(animacoes, tela) {
  for (const a of animacoes) {
    assert.ok(a.fim !== "nunca" && a.fim <= PRAZO_DO_MOVIMENTO_MS, `${tela}: ${a.nome} em ${a.alvo} termina ${a.fim}`);
  }
}

const CONECTANDO = [
  { contaId: "a", apelido: "Loja Centro", estado: "no_ar", ativa: true },
  { contaId: "b", apelido: "Suporte", estado: "conectando", ativa: false },
];

describe("screens left alone stop moving", () => {
  it("the splash moves for a while, then rests", async () => {
    const servidor = await servir((pedido) =>
      pedido.caminho === "/v1/auth/refresh" ? { status: 401, atrasoMs: 3000 } : undefined,
    );
    await comNavegador(async (pagina) => {
      await pagina.goto(servidor.endereco);
      await pagina.getByRole("status").filter({ hasText: "Abrindo o MIRU" }).waitFor();
      const animacoes = await emCurso(pagina);
      assert.deepEqual(new Set(animacoes.map((a) => a.nome)), new Set(["desliza", "flutua", "pula"]));
      pararaoSozinhas(animacoes, "splash");
    });
  });

  it("a connecting tab's dot pulses for a while, then stays lit", async () => {
    const servidor = await servir(criarEmpresa({ papel: "operador" }).api);
    await comNavegador(async (pagina, contexto) => {
      await instalarHostFalso(contexto, { canal: CANAIS[0], abas: CONECTANDO });
      await pagina.goto(`${servidor.endereco}/#/conversa`);
      await pagina.getByRole("tab", { name: /^Suporte/ }).waitFor();
      const animacoes = await emCurso(pagina);
      assert.deepEqual(
        animacoes.map((a) => a.nome),
        ["pulsa"],
      );
      pararaoSozinhas(animacoes, "conversa");
      // In steps, two repaints a beat: eased, the engine would repaint every frame.
      const passos = await pagina.evaluate(() => [...new Set(document.getAnimations()[0].effect.getKeyframes().map((k) => k.easing))]);
      assert.deepEqual(passos, ["steps(1)"]);
    });
  });

  const telas = [
    { nome: "sign-in", api: () => semSessao(), hash: "/", pronta: (p) => p.getByRole("heading", { name: "Entrar" }) },
    { nome: "seller's home", papel: "operador", hash: "/", pronta: (p) => p.locator(".foto-contato img").first() },
    { nome: "company dashboard", papel: "admin", hash: "/", pronta: (p) => p.getByRole("table").first() },
    { nome: "blacklist", papel: "admin", hash: "/blacklist", pronta: (p) => p.getByRole("table").first() },
    { nome: "users", papel: "admin", hash: "/usuarios", pronta: (p) => p.getByRole("table").first() },
  ];
  for (const { nome, papel, api, hash, pronta } of telas) {
    it(`${nome}: nothing moves without end, tabs connecting included`, async () => {
      const servidor = await servir(api ? api() : criarEmpresa({ papel }).api);
      await comNavegador(async (pagina, contexto) => {
        await instalarHostFalso(contexto, { canal: CANAIS[0], abas: CONECTANDO });
        await pagina.goto(`${servidor.endereco}/#${hash}`);
        await pronta(pagina).waitFor();
        pararaoSozinhas(await emCurso(pagina), nome);
      });
    });
  }
});
