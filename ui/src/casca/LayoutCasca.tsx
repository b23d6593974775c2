import { useEffect, useState } from "react";
import { useLocation, useNavigate } from "react-router";
import {
  AreaConversa,
  BarraAbas,
  FaixaEnviandoComo,
  nomeDaAba,
  useAbas,
  useNumerosDeAbertura,
  useRelatoArea,
} from "../abas";
import { DialogoAtalhos, useDialogoAtalhos } from "../atalhos";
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
  const { pathname, state } = useLocation();
  const emConversa = pathname === "/conversa";
  const [area, setArea] = useState<HTMLElement | null>(null);
  // The account view is a native layer over the page: it steps aside while a tab menu or a
  // dialog of the page is open.
  const [menuAberto, setMenuAberto] = useState(false);
  const [dialogoAberto, contarDialogos] = useContagemDeDialogos();
  useRelatoArea(ponte, emConversa && !menuAberto && !dialogoAberto, area);
  // A notification's click moved the seller to another number: the strip says so (a bubble of
  // the home does the same through the route's state).
  useEffect(
    () =>
      fonteAbas.aoPedirConversa((pedido) =>
        navegar("/conversa", pedido.origem === "aviso" ? { state: { trocaDeNumero: { ...pedido } } } : undefined),
      ),
    [fonteAbas, navegar],
  );
  const [zoom, setZoom] = useState<{ contaId: string; zoom: number } | null>(null);
  useEffect(() => fonteAbas.aoMudarZoom((contaId, nivel) => setZoom({ contaId, zoom: nivel })), [fonteAbas]);
  const atalhos = useDialogoAtalhos(fonteAbas);
  const ativa = abas.ativa;
  const nomeAtiva = ativa && nomeDaAba(ativa, numeros.get(ativa.contaId) ?? 1);
  const trocaDeNumero = (state as { trocaDeNumero?: unknown } | null)?.trocaDeNumero;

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
          aoColorir={abas.colorir}
          aoSilenciar={abas.silenciar}
          aoMenuAberto={setMenuAberto}
          numeros={numeros}
        />
        <main className={emConversa ? "conteudo em-conversa" : "conteudo"}>
          <Rotas
            conversa={
              <div className="conversa-com-faixa">
                {ativa && nomeAtiva && (
                  <FaixaEnviandoComo ativa={ativa} nome={nomeAtiva} trocaDeNumero={trocaDeNumero} zoom={zoom} />
                )}
                <AreaConversa ativa={ativa} nome={nomeAtiva} ref={setArea} />
              </div>
            }
          />
        </main>
      </div>
      {atalhos.aberto && <DialogoAtalhos aoFechar={atalhos.fechar} />}
    </div>
    </ContadorDeDialogos>
  );
}
