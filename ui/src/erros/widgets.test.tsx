import { QueryClient, QueryClientProvider, useQuery } from "@tanstack/react-query";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { ErroApi } from "../api/ErroApi";
import { AvisoRapido } from "./AvisoRapido";
import { CaixaErro } from "./CaixaErro";
import { ChaveConsulta } from "./ChaveConsulta";
import { DialogoConfirmacao } from "./DialogoConfirmacao";
import { LimiteDeFalha } from "./LimiteDeFalha";

describe("CaixaErro", () => {
  it("shows the fields, the support code and both buttons for a system fault", async () => {
    const copiar = vi.fn().mockResolvedValue(undefined);
    Object.defineProperty(navigator, "clipboard", { value: { writeText: copiar }, configurable: true });
    const tentar = vi.fn();
    const erro = new ErroApi({
      status: 500,
      codigo: "ERRO_INTERNO",
      title: "x",
      correlacaoId: "c-77",
      erros: [{ campo: "/contato/nome" }, { campo: "/email" }],
    });
    render(<CaixaErro erro={erro} aoTentarDeNovo={tentar} />);

    const caixa = screen.getByRole("alert");
    expect(caixa).toHaveTextContent("Falha do sistema");
    expect(caixa).toHaveTextContent("Confira: contato › nome, email.");
    expect(caixa).toHaveTextContent("Código para o suporte: c-77");
    await userEvent.click(screen.getByRole("button", { name: "Tentar de novo" }));
    await userEvent.click(screen.getByRole("button", { name: "Copiar código do erro" }));
    expect(tentar).toHaveBeenCalledTimes(1);
    expect(copiar).toHaveBeenCalledWith("c-77");
  });

  it("hides the support code when the fault is not ours, and the buttons when there is nothing to do", () => {
    render(<CaixaErro erro={new ErroApi({ status: 409, codigo: "EMAIL_EM_USO", title: "x", correlacaoId: "c-1" })} />);
    expect(screen.getByRole("alert")).not.toHaveTextContent("suporte");
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("survives a clipboard that refuses", async () => {
    Object.defineProperty(navigator, "clipboard", {
      value: { writeText: vi.fn().mockRejectedValue(new Error("negado")) },
      configurable: true,
    });
    render(<CaixaErro erro={new ErroApi({ status: 502, codigo: "ERRO", title: "x", correlacaoId: "c-2" })} />);
    await userEvent.click(screen.getByRole("button", { name: "Copiar código do erro" }));
    expect(screen.getByRole("alert")).toHaveTextContent("c-2");
  });
});

describe("ChaveConsulta", () => {
  function Lista({ buscar }: { buscar: () => Promise<string[]> }) {
    const consulta = useQuery({ queryKey: ["lista"], queryFn: buscar });
    return (
      <ChaveConsulta consulta={consulta} o="a lista" vazioQuando={(d) => d.length === 0} vazio={<p>Nada aqui</p>}>
        {(dados) => <p>{dados.join(",")}</p>}
      </ChaveConsulta>
    );
  }
  const montar = (buscar: () => Promise<string[]>) =>
    render(
      <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
        <Lista buscar={buscar} />
      </QueryClientProvider>,
    );

  it("goes from loading to an error whose retry refetches, then to the data", async () => {
    const buscar = vi.fn().mockRejectedValueOnce(new TypeError("rede")).mockResolvedValueOnce(["a", "b"]);
    montar(buscar);
    expect(screen.getByRole("status")).toHaveTextContent("Carregando a lista…");
    expect(await screen.findByRole("alert")).toHaveTextContent("Sem conexão com o servidor");
    await userEvent.click(screen.getByRole("button", { name: "Tentar de novo" }));
    expect(await screen.findByText("a,b")).toBeInTheDocument();
  });

  it("shows the empty face when the test holds", async () => {
    montar(async () => []);
    expect(await screen.findByText("Nada aqui")).toBeInTheDocument();
  });
});

describe("AvisoRapido", () => {
  it("hides 6000 ms after its text was set, and setting the same text again does not restart it", () => {
    vi.useFakeTimers();
    try {
      const { rerender } = render(<AvisoRapido texto="Salvo" />);
      act(() => void vi.advanceTimersByTime(3000));
      rerender(<AvisoRapido texto="Salvo" />);
      expect(screen.getByRole("status")).toHaveTextContent("Salvo");
      act(() => void vi.advanceTimersByTime(2999));
      expect(screen.queryByRole("status")).not.toBeNull();
      act(() => void vi.advanceTimersByTime(1));
      expect(screen.queryByRole("status")).toBeNull();

      rerender(<AvisoRapido texto="Outro" />);
      expect(screen.getByRole("status")).toHaveTextContent("Outro");
    } finally {
      vi.useRealTimers();
    }
  });

  it("closes at once by its button", async () => {
    render(<AvisoRapido texto="Salvo" />);
    await userEvent.click(screen.getByRole("button", { name: "Fechar aviso" }));
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("DialogoConfirmacao", () => {
  it.each([
    { caso: "not ready", pronto: false, ocupado: false, confirmar: true, cancelar: false },
    { caso: "busy", pronto: true, ocupado: true, confirmar: true, cancelar: true },
    { caso: "ready", pronto: true, ocupado: false, confirmar: false, cancelar: false },
  ])("$caso: confirm disabled=$confirmar, cancel disabled=$cancelar", ({ pronto, ocupado, confirmar, cancelar }) => {
    render(
      <DialogoConfirmacao titulo="Excluir?" perigo pronto={pronto} ocupado={ocupado} aoConfirmar={vi.fn()} aoCancelar={vi.fn()}>
        <p>corpo</p>
      </DialogoConfirmacao>,
    );
    expect(screen.getByRole("dialog", { name: "Excluir?" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Confirmar" }).hasAttribute("disabled")).toBe(confirmar);
    expect(screen.getByRole("button", { name: "Cancelar" }).hasAttribute("disabled")).toBe(cancelar);
  });

  it("runs the caller's actions and uses the danger style when asked", async () => {
    const aoConfirmar = vi.fn();
    const aoCancelar = vi.fn();
    render(
      <DialogoConfirmacao titulo="Sair?" confirmar="Sair" cancelar="Ficar" perigo aoConfirmar={aoConfirmar} aoCancelar={aoCancelar} />,
    );
    await userEvent.click(screen.getByRole("button", { name: "Sair" }));
    await userEvent.click(screen.getByRole("button", { name: "Ficar" }));
    expect(screen.getByRole("button", { name: "Sair" })).toHaveClass("botao-perigo");
    expect([aoConfirmar.mock.calls.length, aoCancelar.mock.calls.length]).toEqual([1, 1]);
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });
});

describe("dialogs and the keyboard", () => {
  function Abridor({ ocupado = false, aoCancelar = vi.fn(), campo = false }) {
    const [aberto, setAberto] = useState(false);
    return (
      <>
        <button type="button" onClick={() => setAberto(true)}>
          Abrir
        </button>
        <button type="button">Depois</button>
        {aberto && (
          <DialogoConfirmacao
            titulo="Excluir?"
            ocupado={ocupado}
            aoConfirmar={vi.fn()}
            aoCancelar={() => {
              aoCancelar();
              setAberto(false);
            }}
          >
            {campo && <textarea aria-label="Justificativa" autoFocus />}
          </DialogoConfirmacao>
        )}
      </>
    );
  }

  it("keeps Tab inside, both ways round", async () => {
    render(<Abridor campo />);
    await userEvent.click(screen.getByRole("button", { name: "Abrir" }));
    const campo = screen.getByRole("textbox", { name: "Justificativa" });
    expect(campo).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole("button", { name: "Cancelar" })).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole("button", { name: "Confirmar" })).toHaveFocus();
    await userEvent.tab();
    expect(campo).toHaveFocus();
    await userEvent.tab({ shift: true });
    expect(screen.getByRole("button", { name: "Confirmar" })).toHaveFocus();
  });

  it("Escape answers Cancelar and the focus goes back to the opener", async () => {
    const aoCancelar = vi.fn();
    render(<Abridor aoCancelar={aoCancelar} />);
    const abrir = screen.getByRole("button", { name: "Abrir" });
    await userEvent.click(abrir);
    expect(screen.getByRole("button", { name: "Cancelar" })).toHaveFocus();
    await userEvent.keyboard("{Escape}");
    expect(aoCancelar).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(abrir).toHaveFocus();
  });

  it("opened busy, the dialog holds the focus itself, and Escape cancels once it is ready", async () => {
    const aoCancelar = vi.fn();
    const { rerender } = render(
      <DialogoConfirmacao titulo="Excluir?" ocupado aoConfirmar={vi.fn()} aoCancelar={aoCancelar} />,
    );
    expect(screen.getByRole("dialog")).toHaveFocus();
    await userEvent.tab();
    expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true);
    rerender(<DialogoConfirmacao titulo="Excluir?" aoConfirmar={vi.fn()} aoCancelar={aoCancelar} />);
    await userEvent.keyboard("{Escape}");
    expect(aoCancelar).toHaveBeenCalledTimes(1);
  });

  it("Escape does nothing while the dialog is busy", async () => {
    const aoCancelar = vi.fn();
    render(<Abridor ocupado aoCancelar={aoCancelar} />);
    await userEvent.click(screen.getByRole("button", { name: "Abrir" }));
    await userEvent.keyboard("{Escape}");
    expect(aoCancelar).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).toBeInTheDocument();
  });
});

describe("LimiteDeFalha", () => {
  it("replaces only what threw with a panel whose retry draws it again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    let quebrar = true;
    function Tela() {
      if (quebrar) throw new Error("x is undefined");
      return <p>tela de volta</p>;
    }
    render(
      <>
        <p>menu</p>
        <LimiteDeFalha>
          <Tela />
        </LimiteDeFalha>
      </>,
    );
    const painel = screen.getByRole("alert");
    expect(painel).toHaveTextContent("Esta tela parou por uma falha do sistema");
    expect(painel).toHaveTextContent("O que aconteceu: x is undefined");
    expect(screen.getByText("menu")).toBeInTheDocument();
    quebrar = false;
    await userEvent.click(screen.getByRole("button", { name: "Tentar de novo" }));
    expect(screen.getByText("tela de volta")).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
