import { Link } from "react-router";
import { TelaAviso } from "./TelaAviso";

export function AcessoNegado() {
  return (
    <TelaAviso
      codigo="403"
      icone="cadeado"
      titulo="Esta tela não é do seu cargo"
      texto="Ela fica com quem administra a empresa. Se você precisa dela, peça a essa pessoa."
    >
      <Link to="/" className="botao botao-principal">
        Ir para o Início
      </Link>
    </TelaAviso>
  );
}
