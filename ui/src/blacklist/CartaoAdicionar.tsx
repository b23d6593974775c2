import { useId, useState, type FormEvent } from "react";
import { plataforma } from "../plataforma/servicos";
import { useAdicaoBlacklist } from "./api";
import { dividirNumeros, LIMITE_DO_ARQUIVO } from "./numeros";
import type { RespostaAdicao } from "./tipos";

export const ARQUIVO_ILEGIVEL = "Não foi possível ler o arquivo. Escolha um arquivo de texto (.csv ou .txt).";

interface Props {
  aoAdicionar: (resposta: RespostaAdicao) => void;
  aoAvisar: (texto: string) => void;
  aoFalhar: (erro: unknown) => void;
}

export function CartaoAdicionar({ aoAdicionar, aoAvisar, aoFalhar }: Props) {
  const [texto, setTexto] = useState("");
  const id = useId();
  const adicao = useAdicaoBlacklist({ aoConcluir: aoAdicionar, aoFalhar });
  const enviando = adicao.isPending;

  function adicionarDigitados(evento: FormEvent) {
    evento.preventDefault();
    const enviado = texto;
    const numeros = dividirNumeros(enviado);
    // What went in leaves the field; after a failure it stays, to be sent again, and what was
    // typed while the request was out stays too.
    if (numeros.length > 0) adicao.disparar(numeros, { aoConcluir: () => setTexto((atual) => (atual === enviado ? "" : atual)) });
  }

  async function importar() {
    const arquivo = await plataforma.escolherArquivo(".csv,.txt");
    if (!arquivo) return;
    let texto: string;
    try {
      texto = await plataforma.lerTexto(arquivo.conteudo);
    } catch {
      // Nothing reached the server: a file problem is told like an empty file, not as a lost connection.
      aoAvisar(ARQUIVO_ILEGIVEL);
      return;
    }
    const numeros = dividirNumeros(texto).slice(0, LIMITE_DO_ARQUIVO);
    if (numeros.length === 0) {
      aoAvisar("O arquivo não tinha nenhum número.");
      return;
    }
    adicao.disparar(numeros);
  }

  return (
    <section className="cartao" aria-labelledby="titulo-adicionar">
      <h2 id="titulo-adicionar">Adicionar à blacklist</h2>
      <form onSubmit={adicionarDigitados}>
        <div className="campo">
          <label htmlFor={`${id}-numeros`} className="rotulo-campo">
            Números
          </label>
          <p id={`${id}-dica`} className="fraco campo-dica-acima">
            Um por linha (ou separados por vírgula).
          </p>
          <textarea
            id={`${id}-numeros`}
            aria-describedby={`${id}-dica`}
            value={texto}
            onChange={(e) => setTexto(e.target.value)}
            required
          />
        </div>
        <div className="linha-botoes">
          <button type="submit" className="botao-principal" disabled={enviando}>
            Adicionar
          </button>
          <button type="button" disabled={enviando} onClick={() => void importar()}>
            Importar de um arquivo
          </button>
        </div>
      </form>
    </section>
  );
}
