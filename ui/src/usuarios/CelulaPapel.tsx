import { useMutation, useQueryClient } from "@tanstack/react-query";
import { chaves } from "../consultas/chaves";
import { useSessao } from "../sessao/contexto";
import type { AcoesDaLinha } from "./acoes";
import { dicaDoPapel, papeisDaCelula, textoDoPapel } from "./papeis";
import type { Usuario } from "./tipos";

interface Props {
  usuario: Usuario;
  proprio: boolean;
  escrever: boolean;
  atribuiveis: string[] | undefined;
  acoes: AcoesDaLinha;
}

export function CelulaPapel({ usuario, proprio, escrever, atribuiveis, acoes }: Props) {
  const { cliente } = useSessao();
  const cache = useQueryClient();
  // One per row: each row shows its own change in flight.
  const troca = useMutation({
    mutationFn: (papel: string) => cliente.patch(`/v1/usuarios/${encodeURIComponent(usuario.id)}`, { papel }),
    // Pending until the list has the new role, so the select never flicks back meanwhile.
    onSuccess: () => cache.invalidateQueries({ queryKey: chaves.usuarios() }),
    onError: acoes.falhou,
  });
  if (!escrever) {
    return (
      <span className="chip-papel" title={dicaDoPapel(usuario.papel)}>
        {textoDoPapel(usuario.papel)}
      </span>
    );
  }
  const papel = troca.isPending ? troca.variables : usuario.papel;
  return (
    <select
      className="select-celula"
      aria-label={`Papel de ${usuario.nome}`}
      title={dicaDoPapel(papel)}
      value={papel}
      disabled={proprio || !usuario.podeAlterar || troca.isPending}
      onChange={(e) => troca.mutate(e.target.value)}
    >
      {papeisDaCelula(atribuiveis, usuario.papel).map((valor) => (
        <option key={valor} value={valor}>
          {textoDoPapel(valor)}
        </option>
      ))}
    </select>
  );
}
