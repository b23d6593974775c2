import { useState } from "react";
import type { Equipe } from "../equipes";
import { CaixaErro } from "../erros/CaixaErro";
import { useMovimento } from "./api";
import { DialogoMover } from "./DialogoMover";
import type { Usuario } from "./tipos";

interface Props {
  usuario: Usuario;
  mover: boolean;
  equipes: Equipe[];
}

export function CelulaEquipe({ usuario, mover, equipes }: Props) {
  // undefined: no move asked; null: a move to no team.
  const [destino, setDestino] = useState<string | null | undefined>(undefined);
  const movimento = useMovimento(usuario, { aoTerminar: () => setDestino(undefined) });
  const atual = equipes.find((e) => e.id === usuario.equipeId);
  if (!mover) return <>{usuario.equipeId ? (atual?.nome ?? "—") : "sem equipe"}</>;

  const opcoes = equipes.filter((e) => !e.arquivadaEm || e.id === usuario.equipeId);
  const nomeDoDestino = destino ? (equipes.find((e) => e.id === destino)?.nome ?? destino) : "nenhuma equipe";
  return (
    <>
      <select
        className="select-celula"
        aria-label={`Equipe de ${usuario.nome}`}
        value={usuario.equipeId ?? ""}
        onChange={(e) => setDestino(e.target.value === "" ? null : e.target.value)}
      >
        <option value="">sem equipe</option>
        {usuario.equipeId && !atual && <option value={usuario.equipeId}>—</option>}
        {opcoes.map((equipe) => (
          <option key={equipe.id} value={equipe.id}>
            {equipe.nome}
          </option>
        ))}
      </select>
      {/* Beside the row it belongs to, however far down the list that is. */}
      {movimento.isError && <CaixaErro erro={movimento.error} chamarAtencao />}
      {destino !== undefined && (
        <DialogoMover
          usuario={usuario}
          destino={nomeDoDestino}
          aoCancelar={() => setDestino(undefined)}
          enviando={movimento.isPending}
          aoConfirmar={() => movimento.disparar(destino)}
        />
      )}
    </>
  );
}
