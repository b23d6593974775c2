import type { ReactNode } from "react";
import { Route, Routes } from "react-router";
import { LimiteDeFalha } from "../erros/LimiteDeFalha";
import { useSessao } from "../sessao/contexto";
import { AcessoNegado } from "../telas/AcessoNegado";
import { NaoEncontrada } from "../telas/NaoEncontrada";
import { TelaInicio } from "../inicio/TelaInicio";
import { TelaBlacklist } from "../blacklist/TelaBlacklist";
import { TelaEquipes } from "../equipes/TelaEquipes";
import { TelaUsuarios } from "../usuarios/TelaUsuarios";

interface RotaProtegida {
  caminho: string;
  permissao: string;
  tela: () => ReactNode;
}

export const rotasProtegidas: readonly RotaProtegida[] = [
  { caminho: "/", permissao: "me:ler", tela: () => <TelaInicio /> },
  { caminho: "/blacklist", permissao: "optout:ler", tela: () => <TelaBlacklist /> },
  { caminho: "/equipes", permissao: "usuarios:ler", tela: () => <TelaEquipes /> },
  { caminho: "/usuarios", permissao: "usuarios:ler", tela: () => <TelaUsuarios /> },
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
              <Exige permissao={rota.permissao}>{rota.tela()}</Exige>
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
