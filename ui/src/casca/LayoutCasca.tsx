import { useLocation } from "react-router";
import { MenuLateral } from "./MenuLateral";
import { Rotas } from "./Rotas";
import "./casca.css";

export function LayoutCasca() {
  const { pathname } = useLocation();
  const emConversa = pathname === "/conversa";
  return (
    <div className="casca">
      <MenuLateral />
      <div className="casca-direita">
        <main className={emConversa ? "conteudo em-conversa" : "conteudo"}>
          <Rotas conversa={null} />
        </main>
      </div>
    </div>
  );
}
