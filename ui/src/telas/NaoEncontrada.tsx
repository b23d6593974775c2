import { Link, useLocation, useNavigate } from "react-router";
import { TelaAviso } from "./TelaAviso";

export function NaoEncontrada() {
  const navegar = useNavigate();
  // The router gives the first location it sees the key "default": anything else was reached
  // from inside the page, so one step back stays in it.
  const temHistoricoProprio = useLocation().key !== "default";
  return (
    <TelaAviso
      codigo="404"
      icone="lupa"
      titulo="Esta página não existe"
      texto="O endereço pode ter mudado, ou o que estava aqui foi excluído."
    >
      <Link to="/" className="botao botao-principal">
        Ir para o Início
      </Link>
      <button type="button" onClick={() => (temHistoricoProprio ? navegar(-1) : navegar("/"))}>
        Voltar
      </button>
    </TelaAviso>
  );
}
