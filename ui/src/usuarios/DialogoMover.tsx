import { useQuery } from "@tanstack/react-query";
import { chaves } from "../consultas/chaves";
import { CaixaErro } from "../erros/CaixaErro";
import { DialogoConfirmacao } from "../erros/DialogoConfirmacao";
import { useSessao } from "../sessao/contexto";
import type { PreviaMovimento, Usuario } from "./tipos";

interface Props {
  usuario: Usuario;
  destino: string;
  enviando: boolean;
  aoConfirmar: () => void;
  aoCancelar: () => void;
}

export function DialogoMover({ usuario, destino, enviando, aoConfirmar, aoCancelar }: Props) {
  const { cliente } = useSessao();
  const previa = useQuery({
    queryKey: chaves.movimento(usuario.id),
    queryFn: () => cliente.get<PreviaMovimento>(`/v1/equipes/movimento/${encodeURIComponent(usuario.id)}`),
    gcTime: 0,
  });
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
