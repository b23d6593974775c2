import { NavLink, useLocation, useNavigate } from "react-router";
import { Icone } from "../icones/Icone";
import { LinkMarca } from "../marca/LinkMarca";
import { useSessao } from "../sessao/contexto";
import { BlocoPerfil } from "./BlocoPerfil";
import { itensVisiveis } from "./itensMenu";

export function MenuLateral() {
  const { eu } = useSessao();
  const local = useLocation();
  const navegar = useNavigate();
  if (!eu) return null;
  const emConversa = local.pathname === "/conversa";
  return (
    <aside className="menu-lateral">
      <div className="menu-topo">
        <LinkMarca empresa={eu.cliente?.nome} />
      </div>
      <nav className="menu-itens" aria-label="Menu principal">
        {itensVisiveis(eu).map((item) => (
          <NavLink key={item.para} to={item.para} end={item.para === "/"} className="menu-item" title={item.texto}>
            <Icone nome={item.icone} />
            <span className="menu-texto">{item.texto}</span>
          </NavLink>
        ))}
        <button
          type="button"
          className={emConversa ? "menu-item active" : "menu-item"}
          aria-current={emConversa ? "page" : undefined}
          title="Conversa"
          onClick={() => navegar("/conversa")}
        >
          <Icone nome="conversas" />
          <span className="menu-texto">Conversa</span>
        </button>
      </nav>
      <BlocoPerfil />
    </aside>
  );
}
