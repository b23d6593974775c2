import { useEffect, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import { AreaConversa, BarraAbas, nomeDaAba, useAbas, useNumerosDeAbertura, useRelatoArea } from "../abas";
import { FaixaCanal } from "../canal";
import { useAmbiente } from "../plataforma/ambiente";
import { FaixaVerComo } from "../ver-como";
import { ContadorDeDialogos, useContagemDeDialogos } from "../erros/dialogosAbertos";
import { MenuLateral } from "./MenuLateral";
import { Rotas } from "./Rotas";
import "./casca.css";

export function LayoutCasca() {
  const { ponte, fonteAbas } = useAmbiente();
  const abas = useAbas(fonteAbas);
  const numeros = useNumerosDeAbertura(abas.abas);
  const navegar = useNavigate();
  const { pathname } = useLocation();
  const emConversa = pathname === "/conversa";
  const [area, setArea] = useState<HTMLElement | null>(null);
  // The account view is a native layer over the page: it steps aside while a tab menu or a
  // dialog of the page is open.
  const [menuAberto, setMenuAberto] = useState(false);
  const [dialogoAberto, contarDialogos] = useContagemDeDialogos();
  useRelatoArea(ponte, emConversa && !menuAberto && !dialogoAberto, area);
  useEffect(() => fonteAbas.aoPedirConversa(() => navegar("/conversa")), [fonteAbas, navegar]);

  return (
    <ContadorDeDialogos value={contarDialogos}>
    <div className="casca">
      <MenuLateral />
      <div className="casca-direita">
        <FaixaCanal ponte={ponte} />
        <FaixaVerComo />
        <BarraAbas
          abas={abas.abas}
          emConversa={emConversa}
          aoAtivar={(contaId) => {
            abas.ativar(contaId);
            if (!emConversa) navegar("/conversa");
          }}
          aoAdicionar={() => {
            abas.adicionar();
            // The new number's QR code shows in the conversation: go where it can be scanned.
            if (!emConversa) navegar("/conversa");
          }}
          aoRemover={abas.remover}
          aoApelidar={abas.apelidar}
          aoReordenar={abas.reordenar}
          aoRecarregar={abas.recarregar}
          aoMenuAberto={setMenuAberto}
          numeros={numeros}
        />
        <main className={emConversa ? "conteudo em-conversa" : "conteudo"}>
          <Rotas conversa={<AreaConversa ativa={abas.ativa} nome={abas.ativa && nomeDaAba(abas.ativa, numeros.get(abas.ativa.contaId) ?? 1)} ref={setArea} />} />
        </main>
      </div>
    </div>
    </ContadorDeDialogos>
  );
}
