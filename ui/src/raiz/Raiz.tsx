import { Navigate, useLocation } from "react-router";
import { useSemAreaForaDaCasca } from "../abas";
import { LayoutCasca } from "../casca";
import { TelaEntrar } from "../entrar";
import { useAmbiente } from "../plataforma/ambiente";
import { useSessao } from "../sessao/contexto";
import { Splash } from "../splash";
import { SemServidor } from "../telas/SemServidor";

export function Raiz() {
  const { carregando, eu, semServidor } = useSessao();
  const { pathname } = useLocation();
  const { ponte } = useAmbiente();
  useSemAreaForaDaCasca(ponte, carregando || !eu);
  if (carregando) return <Splash />;
  if (semServidor) return <SemServidor falha={semServidor} />;
  if (!eu) return <TelaEntrar />;
  if (pathname.startsWith("/entrar")) return <Navigate to="/" replace />;
  return <LayoutCasca />;
}
