import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { describe, expect, it } from "vitest";
import { renderizarAplicacao, sessaoValida, TODAS_PERMISSOES, usuario } from "../testes/aplicacao";
import { servidor } from "../testes/servidor";
import type { Equipe } from "./tipos";

const EQUIPES: Equipe[] = [
  { id: "e1", nome: "Norte", pessoas: 4, numeros: 2, arquivadaEm: null },
  { id: "e/2", nome: "Sul", pessoas: 0, numeros: 1, arquivadaEm: null },
  { id: "e3", nome: "Varejo antigo", pessoas: 0, numeros: 0, arquivadaEm: "2025-01-10T10:00:00Z" },
];

interface Pedido {
  metodo: string;
  caminho: string;
  corpo: unknown;
}

function backend(equipes: Equipe[] = EQUIPES) {
  const pedidos: Pedido[] = [];
  let carregamentos = 0;
  const registrar = async (request: Request) => {
    const texto = await request.text();
    pedidos.push({ metodo: request.method, caminho: new URL(request.url).pathname, corpo: texto ? JSON.parse(texto) : undefined });
  };
  servidor.use(
    http.get("/v1/equipes", () => {
      carregamentos++;
      return HttpResponse.json({ itens: equipes });
    }),
    http.post("/v1/equipes", async ({ request }) => {
      await registrar(request.clone());
      const { nome } = (await request.json()) as { nome: string };
      return nome === "Norte" ? HttpResponse.json({ codigo: "EQUIPE_REPETIDA" }, { status: 409 }) : HttpResponse.json({ id: "e9", nome });
    }),
    http.patch("/v1/equipes/:id", async ({ request }) => {
      await registrar(request.clone());
      const { nome } = (await request.json()) as { nome: string };
      return nome === "Sul" ? HttpResponse.json({ codigo: "EQUIPE_REPETIDA" }, { status: 409 }) : HttpResponse.json({});
    }),
    http.delete("/v1/equipes/:id", async ({ request, params }) => {
      await registrar(request);
      return params.id === "e1" ? HttpResponse.json({ codigo: "EQUIPE_COM_GENTE" }, { status: 409 }) : new HttpResponse(null, { status: 204 });
    }),
  );
  return { pedidos, carregamentos: () => carregamentos };
}

async function abrir(permissoes = TODAS_PERMISSOES) {
  sessaoValida(usuario({ permissoes }));
  renderizarAplicacao("/equipes");
  return screen.findByRole("table");
}

const linhas = (tabela: HTMLElement) => within(tabela).getAllByRole("row").slice(1);

describe("teams card", () => {
  it("lists the teams in the order received, archived ones marked and not archivable", async () => {
    backend();
    const tabela = await abrir();
    expect(screen.getByRole("heading", { level: 1, name: "Equipes" })).toBeInTheDocument();
    expect(within(tabela).getAllByRole("textbox").map((c) => (c as HTMLInputElement).value)).toEqual(["Norte", "Sul", "Varejo antigo"]);
    expect(linhas(tabela).map((l) => [l.textContent, within(l).queryByRole("button", { name: "Arquivar" }) !== null])).toEqual([
      ["42Arquivar", true],
      ["01Arquivar", true],
      [" · arquivada00", false],
    ]);
    expect(within(tabela).getByRole("textbox", { name: "Nome da equipe Norte" })).toHaveAttribute("maxlength", "60");
  });

  it("without equipes:escrever shows plain names and no actions", async () => {
    backend();
    const tabela = await abrir(["usuarios:ler", "equipes:ler"]);
    expect(linhas(tabela).map((l) => l.textContent)).toEqual(["Norte42", "Sul01", "Varejo antigo · arquivada00"]);
    expect(screen.queryByRole("button", { name: "Nova equipe" })).toBeNull();
    expect(within(tabela).queryByRole("textbox")).toBeNull();
  });

  it("without equipes:ler the route shows an empty content area", async () => {
    const { carregamentos } = backend();
    sessaoValida(usuario({ permissoes: ["usuarios:ler"] }));
    renderizarAplicacao("/equipes");
    const conteudo = await screen.findByRole("main");
    // Nothing to wait for: a while for a request that must not come, before the absence checks.
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(conteudo).toBeEmptyDOMElement();
    expect(carregamentos()).toBe(0);
  });

  it("says when there is no team yet", async () => {
    backend([]);
    sessaoValida(usuario());
    renderizarAplicacao("/equipes");
    expect(
      await screen.findByText(
        "Nenhuma equipe ainda. Sem equipes, todo mundo continua vendo tudo da empresa — que é como o sistema funcionava antes.",
      ),
    ).toBeInTheDocument();
  });
});

describe("create", () => {
  it("opens the form, creates the team, tells so and reloads; a repeated name shows the error and keeps the form", async () => {
    const { pedidos, carregamentos } = backend();
    await abrir();
    await userEvent.click(screen.getByRole("button", { name: "Nova equipe" }));
    const campo = screen.getByRole("textbox", { name: "Nome da equipe" });
    expect(campo).toHaveFocus();
    expect(campo).toHaveAccessibleDescription("Como a equipe é chamada no dia a dia: Norte, Sul, Varejo.");
    expect(screen.getByRole("button", { name: "Cancelar" })).toBeInTheDocument();

    await userEvent.type(campo, "Norte{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("Já existe uma equipe com este nome");
    expect(screen.getByRole("textbox", { name: "Nome da equipe" })).toBeInTheDocument();

    await userEvent.clear(campo);
    await userEvent.type(campo, " Centro {Enter}");
    expect(await screen.findByText("Equipe criada. Agora ponha gente nela, na lista acima.")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.queryByRole("textbox", { name: "Nome da equipe" })).toBeNull();
    expect(pedidos.map((p) => p.corpo)).toEqual([{ nome: "Norte" }, { nome: "Centro" }]);
    await waitFor(() => expect(carregamentos()).toBe(2));
  });
});

describe("rename", () => {
  it.each([
    { caso: "to its own name", digitado: " Norte  ", corpo: null, mostra: "Norte" },
    { caso: "to spaces", digitado: "   ", corpo: null, mostra: "Norte" },
    { caso: "to a new name", digitado: "  Norte e Nordeste ", corpo: { nome: "Norte e Nordeste" }, mostra: "Norte e Nordeste" },
  ])("$caso sends $corpo and shows $mostra", async ({ digitado, corpo, mostra }) => {
    const { pedidos, carregamentos } = backend();
    sessaoValida(usuario({ permissoes: TODAS_PERMISSOES }));
    const { cache } = renderizarAplicacao("/equipes");
    const tabela = await screen.findByRole("table");
    const campo = within(tabela).getByRole("textbox", { name: "Nome da equipe Norte" });
    await userEvent.clear(campo);
    await userEvent.type(campo, digitado);
    await userEvent.tab();
    if (corpo) {
      await waitFor(() => expect(carregamentos()).toBe(2));
    } else {
      // Leaving the field starts a save at once, so none in flight now means none was asked for.
      expect(cache.isMutating()).toBe(0);
    }
    expect(pedidos).toEqual(corpo ? [{ metodo: "PATCH", caminho: "/v1/equipes/e1", corpo }] : []);
    expect(carregamentos()).toBe(corpo ? 2 : 1);
    expect(campo).toHaveValue(mostra);
  });

  it("a refused name shows the error and puts the old name back", async () => {
    backend();
    const tabela = await abrir();
    const campo = within(tabela).getByRole("textbox", { name: "Nome da equipe Norte" });
    await userEvent.clear(campo);
    await userEvent.type(campo, "Sul{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("Já existe uma equipe com este nome");
    expect(campo).toHaveValue("Norte");
  });
});

describe("archive", () => {
  it("asks with the team's numbers, archives, tells so and reloads", async () => {
    const { pedidos, carregamentos } = backend();
    const tabela = await abrir();
    await userEvent.click(within(linhas(tabela)[1]).getByRole("button", { name: "Arquivar" }));
    const dialogo = screen.getByRole("dialog", { name: "Arquivar a equipe Sul?" });
    expect(dialogo).toHaveTextContent(
      "Os 1 número(s) dela passam a ser da empresa, e voltam a aparecer para todo mundo. As conversas não se perdem.",
    );
    expect(dialogo).not.toHaveTextContent("Ainda há");
    await userEvent.click(within(dialogo).getByRole("button", { name: "Arquivar" }));
    expect(await screen.findByText("Equipe arquivada. Os números que eram dela ficaram da empresa.")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(pedidos).toEqual([{ metodo: "DELETE", caminho: "/v1/equipes/e%2F2", corpo: undefined }]);
    await waitFor(() => expect(carregamentos()).toBe(2));
  });

  it("warns about the people left, and a refusal closes the dialog with the error", async () => {
    backend();
    const tabela = await abrir();
    await userEvent.click(within(linhas(tabela)[0]).getByRole("button", { name: "Arquivar" }));
    const dialogo = screen.getByRole("dialog", { name: "Arquivar a equipe Norte?" });
    expect(dialogo).toHaveTextContent(
      "Ainda há 4 pessoa(s) nela. Mova essas pessoas primeiro — quem ficasse passaria a não ter equipe nenhuma.",
    );
    await userEvent.click(within(dialogo).getByRole("button", { name: "Arquivar" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Esta equipe ainda tem gente");
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});
