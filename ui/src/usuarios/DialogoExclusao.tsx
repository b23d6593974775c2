import { useId, useState } from "react";
import { CaixaErro } from "../erros/CaixaErro";
import { DialogoConfirmacao } from "../erros/DialogoConfirmacao";
import { usePreviaExclusao } from "./api";
import type { Usuario } from "./tipos";

const NINGUEM = "__ninguem";

export interface Exclusao {
  numerosPara: string | null;
  numeros: number;
  /** The receiver's name, when the numbers go to someone. */
  destino: string | null;
}

interface Props {
  usuario: Usuario;
  enviando: boolean;
  aoConfirmar: (exclusao: Exclusao) => void;
  aoCancelar: () => void;
}

export function DialogoExclusao({ usuario, enviando, aoConfirmar, aoCancelar }: Props) {
  const id = useId();
  const [escolha, setEscolha] = useState("");
  const previa = usePreviaExclusao(usuario);
  const numeros = previa.data?.numeros ?? [];
  const destinos = previa.data?.destinos ?? [];
  const contatos = previa.data?.contatosNaCarteira ?? 0;
  const pronto = previa.isSuccess && (numeros.length === 0 || escolha !== "");

  function confirmar() {
    const receptor = destinos.find((d) => d.id === escolha);
    aoConfirmar({ numerosPara: receptor?.id ?? null, numeros: numeros.length, destino: receptor?.nome ?? null });
  }

  return (
    <DialogoConfirmacao
      titulo={`Excluir ${usuario.nome}?`}
      perigo
      confirmar="Excluir"
      // Cancelling stays possible while the preview loads; "Excluir" waits for it (not ready).
      ocupado={enviando}
      pronto={pronto}
      aoConfirmar={confirmar}
      aoCancelar={aoCancelar}
    >
      <p>
        A pessoa sai do sistema: não entra mais, e o e-mail fica livre para um cadastro novo. Não tem volta — para férias ou
        afastamento, use <strong>bloquear</strong>. O que ela fez continua no histórico, com o nome dela.
      </p>
      {previa.isPending && <p className="fraco">Conferindo os números dela…</p>}
      {previa.isError && <CaixaErro erro={previa.error} aoTentarDeNovo={() => void previa.refetch()} />}
      {previa.isSuccess &&
        (numeros.length === 0 ? (
          <p>Não responde por nenhum número.</p>
        ) : (
          <>
            <p>
              <strong>Os números dela:</strong> {numeros.map((n) => n.rotulo).join(", ")}
            </p>
            <div className="campo">
              <label htmlFor={id} className="rotulo-campo">
                Os números vão para
              </label>
              <select id={id} value={escolha} aria-describedby={`${id}-dica`} onChange={(e) => setEscolha(e.target.value)}>
                <option value="" disabled>
                  Escolha…
                </option>
                {destinos.map((destino) => (
                  <option key={destino.id} value={destino.id}>
                    {destino.nome}
                  </option>
                ))}
                <option value={NINGUEM}>Ninguém por enquanto</option>
              </select>
              <p id={`${id}-dica`} className="fraco campo-dica">
                Continuam conectados, com as conversas. Só quem responde por eles muda.
              </p>
              {destinos.length === 0 && (
                <p className="fraco">Não há outra vendedora ativa na equipe dela para receber os números.</p>
              )}
            </div>
          </>
        ))}
      {previa.isSuccess && contatos > 0 && <p>Os {contatos} contato(s) da carteira dela voltam para o pool da equipe.</p>}
    </DialogoConfirmacao>
  );
}
