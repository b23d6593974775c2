import { QueryClient, QueryClientProvider, useQuery } from "@tanstack/react-query";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { ErroApi } from "../api/ErroApi";
import { AvisoRapido } from "./AvisoRapido";
import { CaixaErro } from "./CaixaErro";
import { ChaveConsulta } from "./ChaveConsulta";
import { DialogoConfirmacao } from "./DialogoConfirmacao";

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
