import { render, screen } from "@testing-library/react";
import { describe, expect, it, onTestFinished, vi } from "vitest";
import { Etiqueta } from "../tema/Etiqueta";
import { ouvirHost, type PonteHost } from "./ponteHost";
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
  it("stops a synchronous subscription and drops events after the stop", () => {
    let entregar: (p: unknown) => void = () => undefined;
    const parar = vi.fn();
    const ponte: PonteHost = {
      janela: "casca",
      invoke: vi.fn(),
      listen: (_evento, fn) => {
        entregar = fn;
        return parar;
      },
    };
    const recebidos: unknown[] = [];
    const fim = ouvirHost(ponte, "abas://atualizadas", (p) => recebidos.push(p));
    entregar([1]);
    fim();
    entregar([2]);
    expect(recebidos).toEqual([[1]]);
    expect(parar).toHaveBeenCalledTimes(1);
  });

  it("a stop that comes before a late subscription is applied the moment it exists", async () => {
    const parar = vi.fn();
    let estabelecer: (p: () => void) => void = () => undefined;
    const ponte: PonteHost = {
      janela: "casca",
      invoke: vi.fn(),
      listen: () => new Promise((resolver) => (estabelecer = resolver)),
    };
    const fim = ouvirHost(ponte, "abas://atualizadas", vi.fn());
    fim();
    expect(parar).not.toHaveBeenCalled();
    estabelecer(parar);
    await Promise.resolve();
    await Promise.resolve();
    expect(parar).toHaveBeenCalledTimes(1);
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
