import { CaixaErro } from "../erros/CaixaErro";
import { DialogoConfirmacao } from "../erros/DialogoConfirmacao";
import { usePreviaMovimento } from "./api";
import type { Usuario } from "./tipos";

interface Props {
  usuario: Usuario;
  destino: string;
  enviando: boolean;
  aoConfirmar: () => void;
  aoCancelar: () => void;
}

export function DialogoMover({ usuario, destino, enviando, aoConfirmar, aoCancelar }: Props) {
  const previa = usePreviaMovimento(usuario);
  const numeros = previa.data?.numeros ?? [];
  return (
    <DialogoConfirmacao
      titulo={`Mover ${usuario.nome} para ${destino}?`}
      confirmar="Mover"
      ocupado={enviando}
      pronto={previa.isSuccess}
      aoConfirmar={aoConfirmar}
      aoCancelar={aoCancelar}
    >
      {previa.isPending && <p className="fraco">Conferindo o que vai junto…</p>}
      {previa.isError && <CaixaErro erro={previa.error} aoTentarDeNovo={() => void previa.refetch()} />}
      {previa.isSuccess &&
        (numeros.length === 0 ? (
          <p>Ela não responde por nenhum número, então só ela muda de lugar.</p>
        ) : (
          <>
            <p>
              <strong>{numeros.length} número(s) vão junto, com todas as conversas deles: </strong>
              {numeros.map((n) => n.rotulo).join(", ")}.
            </p>
            <p>Quem está na equipe de hoje deixa de ver essas conversas, e quem está na equipe de destino passa a ver.</p>
          </>
        ))}
    </DialogoConfirmacao>
  );
}
