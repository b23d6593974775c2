import type { SemServidor as Falha } from "../sessao/tipos";
import { emAtualizacao, INTERVALO_SEM_SERVIDOR_MS } from "../sessao/falhaDeConexao";
import { TelaAviso } from "./TelaAviso";

/** At start the session could not be checked: say so and keep trying, instead of asking for a password. */
export function SemServidor({ falha }: { falha: Falha }) {
  const segundos = INTERVALO_SEM_SERVIDOR_MS / 1000;
  const texto = emAtualizacao(falha.erro)
    ? `O MIRU está sendo atualizado. Leva cerca de 1 minuto; tentamos de novo sozinhos a cada ${segundos} segundos.`
    : `Confira a internet deste computador. Tentamos de novo sozinhos a cada ${segundos} segundos, e você continua conectado.`;
  return (
    <main className="tela-sem-servidor">
      <TelaAviso codigo="" icone="sem-sinal" titulo="Não conseguimos falar com o servidor" texto={texto}>
        <button
          type="button"
          className="botao-principal"
          disabled={falha.tentando}
          aria-busy={falha.tentando || undefined}
          onClick={falha.tentarDeNovo}
        >
          {falha.tentando ? "Tentando de novo…" : "Tentar de novo"}
        </button>
      </TelaAviso>
      <p className="so-leitor" role="status">
        {falha.tentando ? "Tentando falar com o servidor…" : ""}
      </p>
    </main>
  );
}
