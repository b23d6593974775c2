import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { http, HttpResponse } from "msw";
import { describe, expect, it } from "vitest";
import type { Equipe } from "../equipes";
import { renderizarAplicacao, sessaoValida, TODAS_PERMISSOES, usuario } from "../testes/aplicacao";
import { servidor } from "../testes/servidor";
import type { PreviaExclusao, RespostaUsuarios, Usuario } from "./tipos";

const ontem = new Date(Date.now() - 86_400_000).toISOString();

function pessoa(id: string, nome: string, campos: Partial<Usuario> = {}): Usuario {
  return {
    id,
    nome,
    email: `${id}@loja.com`,
    papel: "operador",
    status: "ativo",
    equipeId: null,
    totpAtivo: false,
    ultimoLoginEm: ontem,
    podeAlterar: true,
    podeExcluir: true,
    podeVerComo: true,
    ...campos,
  };
}

const PESSOAS: Usuario[] = [
  pessoa("u-1", "Ana Souza", { papel: "admin", podeVerComo: false }),
  pessoa("u-2", "Bruno Dias", { papel: "supervisor", equipeId: "e1", totpAtivo: true }),
  pessoa("u-3", "Carla Nunes", { status: "bloqueado", ultimoLoginEm: null, podeVerComo: false }),
  pessoa("u-4", "Dev Técnico", { papel: "dev", podeAlterar: false, podeExcluir: false, podeVerComo: false }),
  pessoa("u/5", "+55 11 90000-0005", { papel: "leitura", status: "AGUARDANDO_ACEITE", equipeId: "e3", podeExcluir: false }),
];

const EQUIPES: Equipe[] = [
  { id: "e1", nome: "Norte", pessoas: 1, numeros: 2, arquivadaEm: null },
  { id: "e2", nome: "Sul", pessoas: 0, numeros: 0, arquivadaEm: null },
  { id: "e3", nome: "Varejo", pessoas: 1, numeros: 0, arquivadaEm: "2025-01-01T00:00:00Z" },
];

const PREVIAS: Record<string, PreviaExclusao> = {
  "u-2": {
    numeros: [
      { id: "n1", rotulo: "Loja Norte" },
      { id: "n2", rotulo: "Reserva" },
    ],
    destinos: [{ id: "u-9", nome: "Dora Lima" }],
    contatosNaCarteira: 12,
  },
  "u-3": { numeros: [], destinos: [], contatosNaCarteira: 0 },
};

interface Pedido {
  metodo: string;
  caminho: string;
  corpo: unknown;
  token: string | null;
}

function backend({ resposta = { itens: PESSOAS } as RespostaUsuarios, falhar = new Set<string>() } = {}) {
  const pedidos: Pedido[] = [];
  const contagem: Record<string, number> = {};
  const registrar = async (request: Request) => {
    const texto = await request.clone().text();
    const caminho = new URL(request.url).pathname;
    pedidos.push({ metodo: request.method, caminho, corpo: texto ? JSON.parse(texto) : undefined, token: request.headers.get("authorization") });
    return `${request.method} ${caminho}`;
  };
  const responder = async (request: Request, ok: () => Response, codigo = "PROIBIDO", status = 403) => {
    const chave = await registrar(request);
    return falhar.has(chave) ? HttpResponse.json({ codigo }, { status }) : ok();
  };
  servidor.use(
    http.get("/v1/usuarios", () => {
      contagem.usuarios = (contagem.usuarios ?? 0) + 1;
      return HttpResponse.json(resposta);
    }),
    http.get("/v1/equipes", () => {
      contagem.equipes = (contagem.equipes ?? 0) + 1;
      return HttpResponse.json({ itens: EQUIPES });
    }),
    http.post("/v1/usuarios", ({ request }) => responder(request, () => HttpResponse.json({ id: "u-7" }), "EMAIL_EM_USO", 409)),
    http.patch("/v1/usuarios/:id", ({ request }) => responder(request, () => HttpResponse.json({}), "ULTIMO_ADMIN", 409)),
    http.post("/v1/usuarios/:id/senha", ({ request }) => responder(request, () => new HttpResponse(null, { status: 204 }), "SENHA_COMUM", 400)),
    http.post("/v1/usuarios/:id/resetar-totp", ({ request }) => responder(request, () => new HttpResponse(null, { status: 204 }))),
    // The previews take a moment, as they do over a network, so that their waiting line can be seen.
    http.get("/v1/usuarios/:id/exclusao", async ({ params }) => {
      await new Promise((r) => setTimeout(r, 80));
      return HttpResponse.json(PREVIAS[String(params.id)]);
    }),
    http.delete("/v1/usuarios/:id", ({ request }) => responder(request, () => new HttpResponse(null, { status: 204 }), "DESTINO_INVALIDO", 409)),
    http.get("/v1/equipes/movimento/:id", async ({ params }) => {
      await new Promise((r) => setTimeout(r, 80));
      return HttpResponse.json({ numeros: params.id === "u-2" ? [{ rotulo: "Loja Norte" }, { rotulo: "Reserva" }] : [] });
    }),
    http.put("/v1/equipes/movimento/:id", ({ request }) => responder(request, () => new HttpResponse(null, { status: 204 }), "FORA_DA_SUA_EQUIPE")),
  );
  return { pedidos, contagem, escritas: () => pedidos.filter((p) => p.metodo !== "GET") };
}

async function abrir(permissoes = TODAS_PERMISSOES) {
  sessaoValida(usuario({ permissoes }));
  const app = renderizarAplicacao("/usuarios");
  await screen.findByRole("table");
  return app;
}

const linhaDe = (nome: string) => screen.getByText(nome, { selector: "strong" }).closest("tr")!;

async function escolherNoMenu(nome: string, acao: string) {
  await userEvent.click(within(linhaDe(nome)).getByRole("button", { name: `Mais ações para ${nome}` }));
  await userEvent.click(screen.getByRole("menuitem", { name: acao }));
}

describe("header and sections", () => {
  it("counts people, active ones and teams, and offers both sections to who may write", async () => {
    backend();
    await abrir();
    await waitFor(() =>
      expect(screen.getByRole("heading", { level: 1, name: "Usuários" }).parentElement).toHaveTextContent("5 pessoas · 3 ativas · 3 equipes"),
    );
    const secoes = screen.getByRole("tablist", { name: "Seções" });
    expect(within(secoes).getAllByRole("tab").map((t) => t.textContent)).toEqual(["Pessoas 5", "Equipes 3"]);
    await userEvent.click(within(secoes).getByRole("tab", { name: "Equipes 3" }));
    expect(await screen.findByRole("textbox", { name: "Nome da equipe Norte" })).toBeInTheDocument();
    expect(screen.queryByRole("table", { name: "" })?.querySelector("th")?.textContent).toBe("Equipe");
  });

  it("the sections move with the arrow keys, one tab stop, the section following the focus", async () => {
    backend();
    await abrir();
    const secoes = screen.getByRole("tablist", { name: "Seções" });
    const [pessoas, equipes] = within(secoes).getAllByRole("tab");
    expect([pessoas.tabIndex, equipes.tabIndex]).toEqual([0, -1]);
    pessoas.focus();
    await userEvent.keyboard("{ArrowRight}");
    expect(equipes).toHaveFocus();
    expect(equipes).toHaveAttribute("aria-selected", "true");
    expect(await screen.findByRole("textbox", { name: "Nome da equipe Norte" })).toBeInTheDocument();
    await userEvent.keyboard("{ArrowRight}");
    expect(pessoas).toHaveFocus();
    await userEvent.keyboard("{End}");
    expect(equipes).toHaveFocus();
    await userEvent.keyboard("{Home}");
    expect(pessoas).toHaveAttribute("aria-selected", "true");
    expect([pessoas.tabIndex, equipes.tabIndex]).toEqual([0, -1]);
  });

  it("a search by name or e-mail sits beside the role filter", async () => {
    backend();
    await abrir();
    const busca = screen.getByRole("searchbox", { name: "Buscar por nome ou e-mail" });
    await userEvent.type(busca, "carla");
    expect(screen.getAllByText(/./, { selector: "tbody strong" }).map((e) => e.textContent)).toEqual(["Carla Nunes"]);
    expect(screen.getByText("1 de 5")).toBeInTheDocument();
    await userEvent.clear(busca);
    await userEvent.type(busca, "u-2@");
    expect(screen.getAllByText(/./, { selector: "tbody strong" }).map((e) => e.textContent)).toEqual(["Bruno Dias"]);
  });

  it("says there is no team only once the teams have answered", async () => {
    backend();
    let responder: () => void = () => undefined;
    servidor.use(
      http.get("/v1/equipes", async () => {
        await new Promise<void>((r) => (responder = r));
        return HttpResponse.json({ itens: [] });
      }),
    );
    await abrir();
    const cabeca = screen.getByRole("heading", { level: 1, name: "Usuários" }).parentElement!;
    expect(cabeca).toHaveTextContent(/^Usuários5 pessoas · 3 ativas$/);
    act(() => responder());
    await waitFor(() => expect(cabeca).toHaveTextContent("5 pessoas · 3 ativas · nenhuma equipe criada"));
  });

  it.each([
    {
      caso: "creating only",
      permissoes: ["usuarios:ler", "usuarios:criar"],
      texto: "Aqui está a sua equipe. Você cria gente nela e exclui quem sai; trocar cargo e redefinir senha são com quem administra a empresa.",
      novo: true,
    },
    {
      caso: "reading only",
      permissoes: ["usuarios:ler"],
      texto: "Aqui está a sua equipe. Criar pessoa, trocar cargo e redefinir senha são com quem administra a empresa.",
      novo: false,
    },
  ])("a supervisor $caso sees the team's people only", async ({ permissoes, texto, novo }) => {
    const { contagem } = backend();
    await abrir(permissoes);
    expect(screen.getByRole("heading", { level: 1 }).parentElement).toHaveTextContent("5 pessoas · 3 ativas na sua equipe");
    expect(screen.getByText(texto)).toBeInTheDocument();
    expect(screen.queryByRole("tablist", { name: "Seções" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Novo usuário" }) !== null).toBe(novo);
    expect(screen.getAllByRole("columnheader").map((c) => c.textContent)).toEqual([
      "Pessoa",
      "Cargo",
      "Situação",
      "2 etapas",
      "Último acesso",
      "Ações",
    ]);
    expect(within(linhaDe("Bruno Dias")).getByText("supervisor")).toHaveAttribute("title", "nível 20 · supervisor");
    expect(contagem.equipes).toBeUndefined();
  });
});

describe("people list", () => {
  it("shows each person's cells", async () => {
    backend();
    await abrir();
    expect(within(linhaDe("Bruno Dias")).getAllByRole("cell").map((c) => c.textContent)).toEqual([
      expect.stringMatching(/^BDBruno Diasu-2@loja.com$/),
      expect.any(String),
      expect.stringContaining("Norte"),
      "ativo",
      "ativa",
      expect.stringMatching(/^\d\d\/\d\d\/\d{4},? \d\d:\d\d$/),
      "Ver como",
    ]);
    const convidado = linhaDe("+55 11 90000-0005");
    expect(within(convidado).getAllByRole("cell")[3]).toHaveTextContent(/^aguardando aceite$/);
    expect(convidado.querySelector(".avatar svg")).not.toBeNull();
    expect(within(linhaDe("Carla Nunes")).getAllByRole("cell")[5]).toHaveTextContent(/^—$/);
  });

  it("filters by role, team and recent access and tells how many are shown", async () => {
    backend();
    await abrir();
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Cargo" }), "Cargo: supervisor");
    expect(screen.getByRole("status")).toHaveTextContent("1 de 5");
    await userEvent.selectOptions(screen.getByRole("combobox", { name: "Cargo" }), "Cargo: todos");
    const equipe = screen.getByRole("combobox", { name: "Equipe" });
    expect(within(equipe).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "Equipe: todas",
      "Equipe: Norte",
      "Equipe: Sul",
      "Equipe: Varejo",
      "Sem equipe",
    ]);
    await userEvent.selectOptions(equipe, "Sem equipe");
    await userEvent.click(screen.getByRole("checkbox", { name: "Acessaram nos últimos 30 dias" }));
    expect(screen.getAllByRole("row").slice(1).map((r) => r.querySelector("strong")!.textContent)).toEqual(["Ana Souza", "Dev Técnico"]);
    expect(screen.getByRole("status")).toHaveTextContent("2 de 5");
  });

  it("the own row offers no role change, no 'Ver como' and no menu; a locked row says who changes it", async () => {
    backend();
    await abrir();
    const propria = linhaDe("Ana Souza");
    expect(within(propria).getByRole("combobox", { name: "Papel de Ana Souza" })).toBeDisabled();
    expect(within(propria).getAllByRole("cell").at(-1)).toHaveTextContent(/^você$/);
    expect(within(propria).queryAllByRole("button")).toHaveLength(0);

    const travada = linhaDe("Dev Técnico");
    expect(within(travada).getByRole("combobox", { name: "Papel de Dev Técnico" })).toBeDisabled();
    const nota = within(travada).getByText("só a equipe do MIRU altera");
    expect(nota).toHaveAttribute("title", "Senha, bloqueio e exclusão do cargo dev passam pela equipe do MIRU.");
    expect(within(travada).queryAllByRole("button")).toHaveLength(0);
  });

  it("offers every role in the role selects when the answer lists none, and the allowed ones plus the current one otherwise", async () => {
    backend({ resposta: { itens: PESSOAS, papeisAtribuiveis: ["operador", "leitura"] } });
    await abrir();
    const opcoes = (nome: string) =>
      within(within(linhaDe(nome)).getByRole("combobox", { name: `Papel de ${nome}` })).getAllByRole("option").map((o) => o.textContent);
    expect(opcoes("Bruno Dias")).toEqual(["leitura", "operador", "supervisor"]);
    expect(opcoes("Carla Nunes")).toEqual(["leitura", "operador"]);
  });

  it("changes a role and reloads; a refusal shows the error box", async () => {
    const { escritas, contagem } = backend({ falhar: new Set(["PATCH /v1/usuarios/u-3"]) });
    await abrir();
    const papel = within(linhaDe("Bruno Dias")).getByRole("combobox", { name: "Papel de Bruno Dias" });
    expect(papel).toHaveAttribute("title", "nível 20 · supervisor");
    expect(within(papel).getAllByRole("option").map((o) => o.textContent)).toEqual(["leitura", "operador", "supervisor", "administrador", "dev"]);
    await userEvent.selectOptions(papel, "administrador");
    await waitFor(() => expect(contagem.usuarios).toBe(2));
    expect(escritas()).toEqual([expect.objectContaining({ metodo: "PATCH", caminho: "/v1/usuarios/u-2", corpo: { papel: "admin" } })]);

    await userEvent.selectOptions(within(linhaDe("Carla Nunes")).getByRole("combobox", { name: "Papel de Carla Nunes" }), "leitura");
    expect(await screen.findByRole("alert")).toHaveTextContent("A empresa ficaria sem administrador");
  });
});

describe("action menu", () => {
  it.each([
    { nome: "Bruno Dias", itens: ["Bloquear", "Nova senha", "Resetar 2 etapas", "Excluir"] },
    { nome: "Carla Nunes", itens: ["Desbloquear", "Nova senha", "Excluir"] },
    { nome: "+55 11 90000-0005", itens: ["Bloquear", "Nova senha"] },
  ])("offers for $nome: $itens", async ({ nome, itens }) => {
    backend();
    await abrir();
    await userEvent.click(within(linhaDe(nome)).getByRole("button", { name: `Mais ações para ${nome}` }));
    const menu = screen.getByRole("menu", { name: `Mais ações para ${nome}` });
    expect(within(menu).getAllByRole("menuitem").map((i) => i.textContent)).toEqual(itens);
    expect(within(menu).getAllByRole("menuitem")[0]).toHaveFocus();
  });

  it("without usuarios:escrever offers only the deletion the row allows", async () => {
    backend();
    await abrir(["usuarios:ler", "usuarios:criar"]);
    await userEvent.click(within(linhaDe("Bruno Dias")).getByRole("button", { name: "Mais ações para Bruno Dias" }));
    expect(screen.getAllByRole("menuitem").map((i) => i.textContent)).toEqual(["Excluir"]);
    expect(within(linhaDe("+55 11 90000-0005")).queryByRole("button", { name: /Mais ações/ })).toBeNull();
  });

  it("closes on Escape with the focus back on its button, and on a press outside", async () => {
    backend();
    await abrir();
    const botao = within(linhaDe("Bruno Dias")).getByRole("button", { name: "Mais ações para Bruno Dias" });
    await userEvent.click(botao);
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(botao).toHaveFocus();
    await userEvent.click(botao);
    await userEvent.click(screen.getByRole("heading", { level: 1 }));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("closes on a scroll that moves its button, not on one that leaves it in place", async () => {
    backend();
    await abrir();
    const botao = within(linhaDe("Bruno Dias")).getByRole("button", { name: "Mais ações para Bruno Dias" });
    let topo = 300;
    botao.getBoundingClientRect = () => ({ top: topo, bottom: topo + 32, right: 1000, left: 968, width: 32, height: 32, x: 968, y: topo, toJSON: () => "" });
    await userEvent.click(botao);
    const menu = screen.getByRole("menu");
    // The list's own scroll, or one still on its way from before the list was placed.
    act(() => void menu.dispatchEvent(new Event("scroll")));
    act(() => void document.dispatchEvent(new Event("scroll")));
    expect(screen.getByRole("menu")).toBe(menu);
    topo = 260;
    act(() => void document.dispatchEvent(new Event("scroll")));
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("opens upwards near the bottom of the window", async () => {
    backend();
    await abrir();
    const botao = within(linhaDe("Bruno Dias")).getByRole("button", { name: "Mais ações para Bruno Dias" });
    botao.getBoundingClientRect = () => ({ top: 700, bottom: 732, right: 1000, left: 968, width: 32, height: 32, x: 968, y: 700, toJSON: () => "" });
    Object.defineProperty(HTMLElement.prototype, "scrollHeight", { configurable: true, get: () => 160 });
    try {
      await userEvent.click(botao);
    } finally {
      // @ts-expect-error back to jsdom's own (zero) scroll height
      delete HTMLElement.prototype.scrollHeight;
    }
    const menu = screen.getByRole("menu");
    expect(menu).toHaveClass("acima");
    expect(menu.style.bottom).toBe(`${window.innerHeight - 700 + 4}px`);
    expect(menu.style.right).toBe(`${window.innerWidth - 1000}px`);
    expect(menu.parentElement).toBe(document.body);
  });

  it("blocks and unblocks through PATCH status", async () => {
    const { escritas } = backend();
    await abrir();
    await escolherNoMenu("Bruno Dias", "Bloquear");
    await escolherNoMenu("Carla Nunes", "Desbloquear");
    await waitFor(() => expect(escritas()).toHaveLength(2));
    expect(escritas().map((p) => [p.caminho, p.corpo])).toEqual([
      ["/v1/usuarios/u-2", { status: "bloqueado" }],
      ["/v1/usuarios/u-3", { status: "ativo" }],
    ]);
  });
});

describe("password and second factor", () => {
  it.each([
    { acao: "Nova senha", dialogo: "Nova senha para Bruno Dias" },
    { acao: "Resetar 2 etapas", dialogo: "Resetar a verificação de Bruno Dias?" },
  ])("$acao: Escape cancels and the focus goes back to the row's menu button", async ({ acao, dialogo }) => {
    const { escritas } = backend();
    await abrir();
    const botao = within(linhaDe("Bruno Dias")).getByRole("button", { name: "Mais ações para Bruno Dias" });
    botao.focus();
    await userEvent.keyboard("{Enter}");
    const item = screen.getByRole("menuitem", { name: acao });
    await waitFor(() => expect(screen.getAllByRole("menuitem")[0]).toHaveFocus());
    while (document.activeElement !== item) await userEvent.keyboard("{ArrowDown}");
    await userEvent.keyboard("{Enter}");
    const aberto = screen.getByRole("dialog", { name: dialogo });
    expect(aberto.contains(document.activeElement)).toBe(true);
    await userEvent.keyboard("{Escape}");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(botao).toHaveFocus();
    expect(escritas()).toEqual([]);
  });

  it("sets a new password and tells so; a refusal closes the dialog and shows the error box", async () => {
    const { escritas } = backend({ falhar: new Set(["POST /v1/usuarios/u-3/senha"]) });
    await abrir();
    await escolherNoMenu("Bruno Dias", "Nova senha");
    const dialogo = screen.getByRole("dialog", { name: "Nova senha para Bruno Dias" });
    expect(dialogo).toHaveTextContent(
      "Use quando a pessoa esqueceu a senha. As sessões abertas dela são encerradas na hora. Depois, peça que ela troque em Minha conta.",
    );
    const campo = dialogo.querySelector<HTMLInputElement>('input[name="senhaNova"]')!;
    expect(campo).toHaveFocus();
    expect([campo.autocomplete, campo.minLength]).toEqual(["new-password", 12]);
    await userEvent.type(campo, "uma frase bem longa{Enter}");
    expect(await screen.findByText("Senha de Bruno Dias trocada e as sessões abertas encerradas. Passe a senha nova por um canal seguro.")).toBeInTheDocument();
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(escritas()[0]).toMatchObject({ caminho: "/v1/usuarios/u-2/senha", corpo: { senhaNova: "uma frase bem longa" } });

    await escolherNoMenu("Carla Nunes", "Nova senha");
    await userEvent.type(screen.getByRole("dialog").querySelector("input")!, "senha123senha123{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent("Essa senha é fácil de adivinhar");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("resets the second factor after confirmation and reloads", async () => {
    const { escritas, contagem } = backend();
    await abrir();
    await escolherNoMenu("Bruno Dias", "Resetar 2 etapas");
    const dialogo = screen.getByRole("dialog", { name: "Resetar a verificação de Bruno Dias?" });
    expect(dialogo).toHaveTextContent("Use isto quando a pessoa perder o celular.");
    await userEvent.click(within(dialogo).getByRole("button", { name: "Resetar" }));
    expect(await screen.findByText("Verificação em duas etapas removida. A pessoa vai configurá-la no próximo acesso.")).toBeInTheDocument();
    expect(escritas()).toEqual([expect.objectContaining({ metodo: "POST", caminho: "/v1/usuarios/u-2/resetar-totp", corpo: undefined })]);
    await waitFor(() => expect(contagem.usuarios).toBe(2));
  });
});

describe("deletion", () => {
  it.each([
    { caso: "to a receiver", escolha: "Dora Lima", numerosPara: "u-9", aviso: "Bruno Dias saiu do sistema. 2 número(s) passaram para Dora Lima, conectados como estavam." },
    { caso: "to nobody", escolha: "Ninguém por enquanto", numerosPara: null, aviso: "Bruno Dias saiu do sistema. 2 número(s) ficaram sem dono." },
  ])("with numbers, 'Excluir' waits for a choice; $caso", async ({ escolha, numerosPara, aviso }) => {
    const { escritas, contagem } = backend();
    const { cache } = await abrir();
    // Her numbers changed hands: the list of numbers elsewhere in the page must be asked again.
    const numeros = cache.getQueryCache().build(cache, { queryKey: ["contas"] });
    await escolherNoMenu("Bruno Dias", "Excluir");
    const dialogo = screen.getByRole("dialog", { name: "Excluir Bruno Dias?" });
    const excluir = within(dialogo).getByRole("button", { name: "Excluir" });
    expect(excluir).toBeDisabled();
    expect(await within(dialogo).findByText("Os números dela:")).toBeInTheDocument();
    expect(dialogo).toHaveTextContent("Os números dela: Loja Norte, Reserva");
    expect(dialogo).toHaveTextContent("Os 12 contato(s) da carteira dela voltam para o pool da equipe.");
    const destino = within(dialogo).getByRole("combobox", { name: "Os números vão para" });
    expect(within(destino).getAllByRole("option").map((o) => [o.textContent, (o as HTMLOptionElement).disabled])).toEqual([
      ["Escolha…", true],
      ["Dora Lima", false],
      ["Ninguém por enquanto", false],
    ]);
    expect(excluir).toBeDisabled();
    await userEvent.selectOptions(destino, escolha);
    expect(excluir).toBeEnabled();
    await userEvent.click(excluir);
    expect(await screen.findByText(aviso)).toBeInTheDocument();
    expect(escritas()).toEqual([expect.objectContaining({ metodo: "DELETE", caminho: "/v1/usuarios/u-2", corpo: { numerosPara } })]);
    await waitFor(() => expect(contagem.usuarios).toBe(2));
    expect(numeros.state.isInvalidated).toBe(true);
  });

  it("without numbers, 'Excluir' is ready once the preview is in", async () => {
    const { escritas } = backend();
    await abrir();
    await escolherNoMenu("Carla Nunes", "Excluir");
    const dialogo = screen.getByRole("dialog", { name: "Excluir Carla Nunes?" });
    expect(within(dialogo).getByText("Conferindo os números dela…")).toBeInTheDocument();
    // While the preview loads the dialog can be cancelled, but not confirmed.
    expect(within(dialogo).getByRole("button", { name: "Cancelar" })).toBeEnabled();
    expect(within(dialogo).getByRole("button", { name: "Excluir" })).toBeDisabled();
    expect(await within(dialogo).findByText("Não responde por nenhum número.")).toBeInTheDocument();
    expect(dialogo).not.toHaveTextContent("carteira");
    await userEvent.click(within(dialogo).getByRole("button", { name: "Excluir" }));
    expect(await screen.findByText("Carla Nunes saiu do sistema.")).toBeInTheDocument();
    expect(escritas()[0].corpo).toEqual({ numerosPara: null });
  });
});

describe("team moves", () => {
  it("moves after a preview, reloading people, teams and conversations", async () => {
    const { escritas, contagem } = backend();
    const { cache } = await abrir();
    const conversas = cache.getQueryCache().build(cache, { queryKey: ["conversas"] });
    const select = within(linhaDe("Bruno Dias")).getByRole("combobox", { name: "Equipe de Bruno Dias" });
    expect(within(select).getAllByRole("option").map((o) => o.textContent)).toEqual(["sem equipe", "Norte", "Sul"]);
    expect(within(linhaDe("+55 11 90000-0005")).getByRole("combobox", { name: /^Equipe de/ })).toHaveDisplayValue("Varejo");

    await userEvent.selectOptions(select, "Sul");
    const dialogo = screen.getByRole("dialog", { name: "Mover Bruno Dias para Sul?" });
    expect(within(dialogo).getByText("Conferindo o que vai junto…")).toBeInTheDocument();
    expect(await within(dialogo).findByText(/vão junto/)).toBeInTheDocument();
    expect(dialogo).toHaveTextContent(
      "2 número(s) vão junto, com todas as conversas deles: Loja Norte, Reserva.Quem está na equipe de hoje deixa de ver essas conversas, e quem está na equipe de destino passa a ver.",
    );
    await userEvent.click(within(dialogo).getByRole("button", { name: "Mover" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(escritas()).toEqual([expect.objectContaining({ metodo: "PUT", caminho: "/v1/equipes/movimento/u-2", corpo: { equipeId: "e2" } })]);
    await waitFor(() => expect([contagem.usuarios, contagem.equipes]).toEqual([2, 2]));
    expect(conversas.state.isInvalidated).toBe(true);
  });

  it("cancelling leaves the select on the current team; a refusal shows the error under the select", async () => {
    backend({ falhar: new Set(["PUT /v1/equipes/movimento/u-3"]) });
    await abrir();
    const select = within(linhaDe("Carla Nunes")).getByRole("combobox", { name: "Equipe de Carla Nunes" });
    await userEvent.selectOptions(select, "Norte");
    await userEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    expect(select).toHaveDisplayValue("sem equipe");

    await userEvent.selectOptions(select, "Norte");
    const dialogo = screen.getByRole("dialog", { name: "Mover Carla Nunes para Norte?" });
    expect(await within(dialogo).findByText("Ela não responde por nenhum número, então só ela muda de lugar.")).toBeInTheDocument();
    await userEvent.click(within(dialogo).getByRole("button", { name: "Mover" }));
    expect(await within(linhaDe("Carla Nunes")).findByRole("alert")).toHaveTextContent("Esta pessoa é de outra equipe");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("the move to no team asks about 'nenhuma equipe'", async () => {
    backend();
    await abrir();
    await userEvent.selectOptions(within(linhaDe("Bruno Dias")).getByRole("combobox", { name: "Equipe de Bruno Dias" }), "sem equipe");
    expect(screen.getByRole("dialog", { name: "Mover Bruno Dias para nenhuma equipe?" })).toBeInTheDocument();
  });

  it("without equipes:mover shows the team's name", async () => {
    backend();
    await abrir(TODAS_PERMISSOES.filter((p) => p !== "equipes:mover"));
    expect(within(linhaDe("Bruno Dias")).getAllByRole("cell")[2]).toHaveTextContent(/^Norte$/);
    expect(within(linhaDe("Carla Nunes")).getAllByRole("cell")[2]).toHaveTextContent(/^sem equipe$/);
  });
});

describe("create", () => {
  it("offers the roles, sends the new person and tells how to pass the password on", async () => {
    const { escritas, contagem } = backend();
    await abrir();
    await userEvent.click(screen.getByRole("button", { name: "Novo usuário" }));
    const form = screen.getByRole("region", { name: "Novo usuário" });
    const papel = within(form).getByRole("combobox", { name: "Papel" });
    expect(within(papel).getAllByRole("option").map((o) => o.textContent)).toEqual([
      "leitura — só vê; não altera nada",
      "operador — atende as conversas, cuida dos contatos e conecta o próprio número",
      "supervisor — acompanha a equipe: blacklist, robô e números de todos",
      "administrador — tudo, inclusive usuários e configurações",
    ]);
    expect(papel).toHaveDisplayValue(/^operador/);
    expect(within(form).getByRole("textbox", { name: "Nome" })).toHaveFocus();
    await userEvent.type(within(form).getByRole("textbox", { name: "Nome" }), "Elis Prado");
    await userEvent.type(within(form).getByRole("textbox", { name: /E-mail/ }), "elis@loja.com");
    await userEvent.selectOptions(papel, "leitura — só vê; não altera nada");
    await userEvent.type(form.querySelector('input[name="senhaInicial"]')!, "frase inicial longa");
    await userEvent.click(within(form).getByRole("button", { name: "Criar" }));
    expect(await screen.findByText("Usuário criado. Passe a senha inicial por um canal seguro e peça para trocá-la.")).toBeInTheDocument();
    expect(screen.queryByRole("region", { name: "Novo usuário" })).toBeNull();
    expect(escritas()[0].corpo).toEqual({ email: "elis@loja.com", nome: "Elis Prado", papel: "leitura", senhaInicial: "frase inicial longa" });
    await waitFor(() => expect(contagem.usuarios).toBe(2));
  });
});

describe("view as", () => {
  it("switches to the person's token on their home, and the strip brings the own panel back", async () => {
    const { pedidos } = backend();
    sessaoValida(usuario());
    servidor.use(
      http.post("/v1/usuarios/:id/ver-como", async ({ request }) => {
        pedidos.push({ metodo: "POST", caminho: new URL(request.url).pathname, corpo: undefined, token: request.headers.get("authorization") });
        return HttpResponse.json({ token: "tk-bruno" });
      }),
      http.delete("/v1/ver-como", ({ request }) => {
        pedidos.push({ metodo: "DELETE", caminho: "/v1/ver-como", corpo: undefined, token: request.headers.get("authorization") });
        return new HttpResponse(null, { status: 204 });
      }),
      http.get("/v1/me", ({ request }) =>
        HttpResponse.json(
          request.headers.get("authorization") === "Bearer tk-bruno"
            ? usuario({ nome: "Bruno Dias", permissoes: ["me:ler"] })
            : usuario(),
        ),
      ),
    );
    const { cliente } = renderizarAplicacao("/usuarios");
    await screen.findByRole("table");
    const verComo = within(linhaDe("Bruno Dias")).getByRole("button", { name: "Ver como" });
    expect(verComo).toHaveAttribute("title", "Abrir o painel como Bruno Dias vê, só leitura, por 30 minutos");
    await userEvent.click(verComo);

    const faixa = await screen.findByRole("region", { name: "Ver como" });
    expect(faixa).toHaveTextContent("Você está vendo o painel como Bruno Dias, só leitura.");
    await waitFor(() => expect(window.location.hash).toBe("#/"));
    expect(cliente.tokenAtual).toBe("tk-bruno");
    await waitFor(() => expect(screen.queryByRole("link", { name: "Usuarios" })).toBeNull());

    await userEvent.click(within(faixa).getByRole("button", { name: "Voltar para a minha conta" }));
    await waitFor(() => expect(window.location.hash).toBe("#/usuarios"));
    expect(await screen.findByRole("table")).toBeInTheDocument();
    expect(screen.queryByRole("region", { name: "Ver como" })).toBeNull();
    expect(cliente.tokenAtual).toBe("tk");
    expect(cliente.renovacao).toBeNull();
    expect(pedidos.filter((p) => p.caminho.includes("ver-como")).map((p) => [p.metodo, p.caminho, p.token])).toEqual([
      ["POST", "/v1/usuarios/u-2/ver-como", "Bearer tk"],
      ["DELETE", "/v1/ver-como", "Bearer tk-bruno"],
    ]);
  });

  it("a refused view-as token brings the own token back through the cookie and returns to the own panel", async () => {
    backend();
    sessaoValida(usuario());
    let recusar = false;
    servidor.use(
      http.post("/v1/usuarios/:id/ver-como", () => HttpResponse.json({ token: "tk-bruno" })),
      http.get("/v1/me", ({ request }) => {
        const auth = request.headers.get("authorization");
        if (auth === "Bearer tk-bruno") {
          return recusar
            ? HttpResponse.json({ codigo: "VER_COMO_ENCERRADO" }, { status: 401 })
            : HttpResponse.json(usuario({ nome: "Bruno Dias", permissoes: ["me:ler"] }));
        }
        return HttpResponse.json(usuario());
      }),
    );
    const { cliente, cache } = renderizarAplicacao("/usuarios");
    await screen.findByRole("table");
    await userEvent.click(within(linhaDe("Bruno Dias")).getByRole("button", { name: "Ver como" }));
    await screen.findByRole("region", { name: "Ver como" });
    await waitFor(() => expect(cliente.tokenAtual).toBe("tk-bruno"));

    recusar = true;
    await act(() => cache.refetchQueries({ queryKey: ["me"] }));
    await waitFor(() => expect(window.location.hash).toBe("#/usuarios"));
    expect(await screen.findByRole("table")).toBeInTheDocument();
    expect(cliente.tokenAtual).toBe("tk");
    expect(cliente.renovacao).toBeNull();
    expect(screen.queryByRole("region", { name: "Ver como" })).toBeNull();
  });

  it("while viewing as someone, their theme is not applied and ours is not saved", async () => {
    backend();
    sessaoValida(usuario());
    const temas: unknown[] = [];
    servidor.use(
      http.post("/v1/usuarios/:id/ver-como", () => HttpResponse.json({ token: "tk-bruno" })),
      http.delete("/v1/ver-como", () => new HttpResponse(null, { status: 204 })),
      http.put("/v1/me/tema", async ({ request }) => {
        temas.push(await request.json());
        return new HttpResponse(null, { status: 204 });
      }),
      http.get("/v1/me", ({ request }) =>
        HttpResponse.json(
          request.headers.get("authorization") === "Bearer tk-bruno"
            ? usuario({ nome: "Bruno Dias", permissoes: ["me:ler"], tema: "escuro" })
            : usuario(),
        ),
      ),
    );
    renderizarAplicacao("/usuarios");
    await screen.findByRole("table");
    await userEvent.click(within(linhaDe("Bruno Dias")).getByRole("button", { name: "Ver como" }));
    const faixa = await screen.findByRole("region", { name: "Ver como" });
    await waitFor(() => expect(screen.getByRole("link", { name: "MIRU — ir para o Início" })).toBeInTheDocument());
    await waitFor(() => expect(screen.queryByRole("link", { name: "Usuarios" })).toBeNull());
    expect(document.documentElement.getAttribute("data-tema")).toBeNull();
    await userEvent.click(screen.getByRole("switch"));
    await act(() => new Promise((r) => setTimeout(r, 20)));
    expect(temas).toEqual([]);
    await userEvent.click(within(faixa).getByRole("button", { name: "Voltar para a minha conta" }));
    await screen.findByRole("table");
    await userEvent.click(screen.getByRole("switch"));
    await waitFor(() => expect(temas).toHaveLength(1));
  });

  it("a refused switch shows the error box", async () => {
    backend();
    servidor.use(http.post("/v1/usuarios/:id/ver-como", () => HttpResponse.json({ codigo: "VER_COMO_SO_ABAIXO_DE_ADMIN" }, { status: 403 })));
    await abrir();
    await userEvent.click(within(linhaDe("Bruno Dias")).getByRole("button", { name: "Ver como" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Não dá para ver como um administrador");
    expect(window.location.hash).toBe("#/usuarios");
  });
});
