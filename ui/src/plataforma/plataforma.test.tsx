import { render, screen } from "@testing-library/react";
import { describe, expect, it, onTestFinished, vi } from "vitest";
import { Etiqueta } from "../tema/Etiqueta";
import { ouvirHost, type EventoHost, type PonteHost } from "./ponteHost";
import { baixar, escolherArquivo } from "./servicos";

describe("escolherArquivo", () => {
  it("resolves to the first chosen file with the given accept list, and removes its input", async () => {
    const arquivo = new File(["a;b"], "lista.csv", { type: "text/csv" });
    const clique = vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
      Object.defineProperty(this, "files", { value: [arquivo] });
      this.dispatchEvent(new Event("change"));
    });
    const escolhido = await escolherArquivo(".csv,.txt");
    expect(escolhido?.nome).toBe("lista.csv");
    expect(escolhido?.conteudo).toBe(arquivo);
    expect((clique.mock.contexts[0] as HTMLInputElement).accept).toBe(".csv,.txt");
    expect(document.querySelector("input[type=file]")).toBeNull();
  });

  it("resolves to null when the picker is cancelled", async () => {
    vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
      this.dispatchEvent(new Event("cancel"));
    });
    await expect(escolherArquivo("*")).resolves.toBeNull();
  });
});

describe("baixar", () => {
  it("offers the blob under its name and releases the address at once", () => {
    const criar = vi.fn(() => "blob:x");
    const liberar = vi.fn();
    const originais = { createObjectURL: URL.createObjectURL, revokeObjectURL: URL.revokeObjectURL };
    Object.assign(URL, { createObjectURL: criar, revokeObjectURL: liberar });
    onTestFinished(() => void Object.assign(URL, originais));
    const cliques: HTMLAnchorElement[] = [];
    vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
      cliques.push(this);
    });
    const blob = new Blob(["x"]);
    baixar("relatorio.csv", blob);
    expect(criar).toHaveBeenCalledWith(blob);
    expect(cliques[0].download).toBe("relatorio.csv");
    expect(cliques[0].href).toBe("blob:x");
    expect(liberar).toHaveBeenCalledWith("blob:x");
    expect(document.querySelector("a[download]")).toBeNull();
  });
});

describe("ouvirHost", () => {
  function ponteDeTeste() {
    let entregar: (evento: EventoHost) => void = () => undefined;
    let estabelecer: (parar: () => void) => void = () => undefined;
    const parar = vi.fn();
    const ponte: PonteHost = {
      janela: "casca",
      invoke: vi.fn(),
      listen: (_evento, fn) => {
        entregar = fn;
        return new Promise((resolver) => (estabelecer = resolver));
      },
    };
    return { ponte, parar, entregar: (e: EventoHost) => entregar(e), estabelecer: () => estabelecer(parar) };
  }
  const assentar = async () => {
    for (let i = 0; i < 3; i++) await Promise.resolve();
  };

  it("hands each listener the event's payload, and nothing after the stop", async () => {
    const host = ponteDeTeste();
    const recebidos: unknown[] = [];
    const fim = ouvirHost(host.ponte, "abas://atualizadas", (p) => recebidos.push(p));
    host.estabelecer();
    await assentar();
    host.entregar({ payload: [1] });
    fim();
    host.entregar({ payload: [2] });
    expect(recebidos).toEqual([[1]]);
    expect(host.parar).toHaveBeenCalledTimes(1);
  });

  it("a stop that comes before the subscription is applied the moment it exists", async () => {
    const host = ponteDeTeste();
    const fn = vi.fn();
    const fim = ouvirHost(host.ponte, "abas://atualizadas", fn);
    fim();
    host.entregar({ payload: [1] });
    expect(host.parar).not.toHaveBeenCalled();
    host.estabelecer();
    await assentar();
    expect(host.parar).toHaveBeenCalledTimes(1);
    expect(fn).not.toHaveBeenCalled();
  });

  it("an event that is not an object reaches the listener as no payload", async () => {
    const host = ponteDeTeste();
    const fn = vi.fn();
    ouvirHost(host.ponte, "abas://atualizadas", fn);
    host.entregar(null as unknown as EventoHost);
    host.entregar([1, 2] as unknown as EventoHost);
    expect(fn.mock.calls).toEqual([[undefined], [undefined]]);
  });
});

describe("Etiqueta", () => {
  it.each([
    ["ATIVA", "etiqueta-ok"],
    ["CONCLUIDA", "etiqueta-ok"],
    ["HIBERNADA", "etiqueta-alerta"],
    ["FALHOU", "etiqueta-perigo"],
    ["bloqueado", "etiqueta-perigo"],
    ["qualquer", null],
    ["constructor", null],
  ])("%s", (valor, aparencia) => {
    render(<Etiqueta valor={valor} />);
    const etiqueta = screen.getByText(valor);
    expect(etiqueta.className).toBe(aparencia ? `etiqueta ${aparencia}` : "etiqueta");
  });
});
