import { lazy, Suspense, type ReactNode } from "react";
import { Route, Routes } from "react-router";
import { Carregando } from "../erros/Carregando";
import type { NomeIcone } from "../icones/desenhos";
import { LimiteDeFalha } from "../erros/LimiteDeFalha";
import { useSessao } from "../sessao/contexto";
import { AcessoNegado } from "../telas/AcessoNegado";
import { NaoEncontrada } from "../telas/NaoEncontrada";
import { TelaInicio } from "../inicio";

// The home is what a start shows; the management screens load when first opened, so the script
// parsed at start carries only the sign-in and the home.
const TelaBlacklist = lazy(() => import("../blacklist").then((m) => ({ default: m.TelaBlacklist })));
const TelaEquipes = lazy(() => import("../equipes").then((m) => ({ default: m.TelaEquipes })));
const TelaUsuarios = lazy(() => import("../usuarios").then((m) => ({ default: m.TelaUsuarios })));

export interface RotaProtegida {
  caminho: string;
  permissao: string;
  tela: () => ReactNode;
  /** Its item in the side menu; the company switches screens on and off by `nomeDaTela`. */
  menu: { texto: string; icone: NomeIcone; nomeDaTela?: string };
}

/** The content area's screens, in the side menu's order. */
export const rotasProtegidas: readonly RotaProtegida[] = [
  { caminho: "/", permissao: "me:ler", tela: () => <TelaInicio />, menu: { texto: "Inicio", icone: "inicio", nomeDaTela: "inicio" } },
  {
    caminho: "/blacklist",
    permissao: "optout:ler",
    tela: () => <TelaBlacklist />,
    menu: { texto: "Blacklist", icone: "blacklist", nomeDaTela: "blacklist" },
  },
  { caminho: "/equipes", permissao: "usuarios:ler", tela: () => <TelaEquipes />, menu: { texto: "Equipes", icone: "usuarios" } },
  {
    caminho: "/usuarios",
    permissao: "usuarios:ler",
    tela: () => <TelaUsuarios />,
    menu: { texto: "Usuarios", icone: "usuarios", nomeDaTela: "usuarios" },
  },
];

function Exige({ permissao, children }: { permissao: string; children: ReactNode }) {
  const { pode } = useSessao();
  return pode(permissao) ? <>{children}</> : <AcessoNegado />;
}

/**
 * Content area routes; "/conversa" is drawn by the layout itself, under the account's view.
 * Each screen fails alone: the menu, the tab bar and the other screens stay usable.
 */
export function Rotas({ conversa }: { conversa: ReactNode }) {
  return (
    <Routes>
      {rotasProtegidas.map((rota) => (
        <Route
          key={rota.caminho}
          path={rota.caminho}
          element={
            // Keyed by route: a panel left by one screen must not stay for the next one.
            <LimiteDeFalha key={rota.caminho}>
              <Suspense fallback={<Carregando o="a tela" />}>
                <Exige permissao={rota.permissao}>{rota.tela()}</Exige>
              </Suspense>
            </LimiteDeFalha>
          }
        />
      ))}
      <Route path="/conversa" element={<LimiteDeFalha key="/conversa">{conversa}</LimiteDeFalha>} />
      <Route
        path="*"
        element={
          <LimiteDeFalha key="*">
            <NaoEncontrada />
          </LimiteDeFalha>
        }
      />
    </Routes>
  );
}
