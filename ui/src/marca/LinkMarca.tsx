import { Link } from "react-router";
import { NomeMarca } from "./NomeMarca";

const BALAO = `${import.meta.env.BASE_URL}marca/miru-balao.svg`;

export function LinkMarca({ empresa }: { empresa?: string }) {
  return (
    <Link to="/" className="link-marca" aria-label="MIRU — ir para o Início">
      <img src={BALAO} width={26} height={26} alt="" />
      <NomeMarca />
      {empresa && <span className="link-marca-empresa">{empresa}</span>}
    </Link>
  );
}
