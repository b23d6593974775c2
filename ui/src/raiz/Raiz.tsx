import { Navigate, useLocation } from "react-router";
import { LayoutCasca } from "../casca/LayoutCasca";
import { TelaEntrar } from "../entrar/TelaEntrar";
import { useSessao } from "../sessao/contexto";
import { Splash } from "../splash/Splash";

export function Raiz() {
  const { carregando, eu } = useSessao();
  const { pathname } = useLocation();
  if (carregando) return <Splash />;
  if (!eu) return <TelaEntrar />;
  if (pathname.startsWith("/entrar")) return <Navigate to="/" replace />;
  return <LayoutCasca />;
}
