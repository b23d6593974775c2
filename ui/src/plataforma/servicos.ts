export interface ArquivoEscolhido {
  nome: string;
  conteudo: File;
}

/** Opens the system's file picker; null when nothing is chosen. */
export function escolherArquivo(accept: string): Promise<ArquivoEscolhido | null> {
  return new Promise((resolver) => {
    const entrada = document.createElement("input");
    entrada.type = "file";
    entrada.accept = accept;
    entrada.hidden = true;
    const terminar = (resultado: ArquivoEscolhido | null) => {
      entrada.remove();
      resolver(resultado);
    };
    entrada.addEventListener("change", () => {
      const arquivo = entrada.files?.[0];
      terminar(arquivo ? { nome: arquivo.name, conteudo: arquivo } : null);
    });
    entrada.addEventListener("cancel", () => terminar(null));
    document.body.append(entrada);
    entrada.click();
  });
}

/** Saves a blob under a suggested name. */
export function baixar(nome: string, blob: Blob): void {
  const endereco = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = endereco;
  link.download = nome;
  link.rel = "noopener";
  document.body.append(link);
  link.click();
  link.remove();
  URL.revokeObjectURL(endereco);
}

/** Reads a chosen file as text (UTF-8). */
export function lerTexto(arquivo: Blob): Promise<string> {
  return new Promise((resolver, rejeitar) => {
    const leitor = new FileReader();
    leitor.onload = () => resolver(String(leitor.result ?? ""));
    leitor.onerror = () => rejeitar(leitor.error ?? new Error("leitura do arquivo falhou"));
    leitor.readAsText(arquivo);
  });
}

export const plataforma = { escolherArquivo, baixar, lerTexto };
