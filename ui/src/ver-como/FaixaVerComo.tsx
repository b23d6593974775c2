import { Icone } from "../icones/Icone";
import { useVerComo } from "../sessao/verComo";
import "./ver-como.css";

/** The visible way back while the panel is seen as someone else. */
export function FaixaVerComo() {
  const { vendo, trocando, sair } = useVerComo();
  if (!vendo) return null;
  return (
    <div className="faixa-ver-como" role="region" aria-label="Ver como">
      <Icone nome="olho" />
      <span>
        Você está vendo o painel como <strong>{vendo.nome}</strong>, só leitura.
      </span>
      <button type="button" disabled={trocando} onClick={() => void sair()}>
        Voltar para a minha conta
      </button>
    </div>
  );
}
