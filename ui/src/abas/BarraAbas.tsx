import { useEffect, useId, useRef, useState, type FocusEvent, type MouseEvent } from "react";
import { DialogoConfirmacao } from "../erros/DialogoConfirmacao";
import { Icone } from "../icones/Icone";
import { teclaNoMenu } from "../menu/teclasDoMenu";
import { useAnunciosDasAbas } from "./barra/useAnunciosDasAbas";
import { useArrasteDeAbas } from "./barra/useArrasteDeAbas";
import { useMenuDaAba } from "./barra/useMenuDaAba";
import { useNumerosDeAbertura } from "./barra/numerosDeAbertura";
import { useRenomeDaAba } from "./barra/useRenomeDaAba";
import { useTecladoDasAbas } from "./barra/useTecladoDasAbas";
import { atalhoDaPosicao } from "../atalhos";
import { ConteudoAba } from "./ConteudoAba";
import { CORES, corDe, estiloDaCor } from "./cores";
import { textoDoSilencio, useAgoraSilencio } from "./silencio";
import { naoLidasDe, textoDaParada, textoDoMotivo, textoNaoLidas } from "./naoLidas";
import { nomeDaAba } from "./nomeDaAba";
import { rotuloDoEstado } from "./rotulos";
import type { Aba, Silencio } from "../plataforma/abas";
import { usePosicoesDasAbas } from "./usePosicoesDasAbas";
import "./abas.css";

interface Props {
  abas: Aba[];
  emConversa: boolean;
  aoAtivar: (contaId: string) => void;
  aoAdicionar: () => void;
  aoRemover: (contaId: string, deslogar: boolean) => void;
  aoApelidar: (contaId: string, apelido: string) => void;
  aoReordenar: (ordem: string[]) => void;
  aoRecarregar: (contaId: string) => void;
  aoColorir?: (contaId: string, cor: number) => void;
  aoSilenciar?: (contaId: string, por: Silencio) => void;
  /** Told when a tab menu opens or closes: the account view drawn over the page would hide it. */
  aoMenuAberto?: (aberto: boolean) => void;
  /** The "Número N" of each tab by opening order, when the layout keeps them; else the bar does. */
  numeros?: ReadonlyMap<string, number>;
}

const pararClique = (evento: MouseEvent) => evento.stopPropagation();

export function BarraAbas({
  abas,
  emConversa,
  aoAtivar,
  aoAdicionar,
  aoRemover,
  aoApelidar,
  aoReordenar,
  aoRecarregar,
  aoColorir,
  aoSilenciar,
  aoMenuAberto,
  numeros,
}: Props) {
  // A quiet hour that ends redraws its tab without the bell.
  const agora = useAgoraSilencio(abas);
  const faixa = useRef<HTMLDivElement>(null);
  const mais = useRef<HTMLButtonElement>(null);
  const posicoes = usePosicoesDasAbas(faixa);
  const idDica = useId();
  const proprios = useNumerosDeAbertura(abas);
  const numerosDasAbas = numeros ?? proprios;
  const nomeDe = (aba: Aba) => nomeDaAba(aba, numerosDasAbas.get(aba.contaId) ?? abas.indexOf(aba) + 1);
  // "Remover e sair do WhatsApp" deletes the number's login: it asks first.
  const [deslogando, setDeslogando] = useState<Aba | null>(null);

  const achar = (seletor: string, contaId: string) =>
    [...(faixa.current?.querySelectorAll<HTMLElement>(seletor) ?? [])].find((e) => e.dataset.conta === contaId);
  const focarAba = (contaId: string) => achar('[role="tab"]', contaId)?.focus();
  const botaoDeOpcoes = (contaId: string) => achar(".aba-opcoes", contaId);

  const ids = abas.map((aba) => aba.contaId);
  const selecionada = emConversa ? abas.find((aba) => aba.ativa)?.contaId : undefined;
  const menu = useMenuDaAba(botaoDeOpcoes, aoMenuAberto);
  const renome = useRenomeDaAba(aoApelidar, focarAba);
  const arraste = useArrasteDeAbas(ids, aoReordenar);
  const anuncios = useAnunciosDasAbas(abas, nomeDe, focarAba, mais);
  const teclado = useTecladoDasAbas({
    ids,
    // Coming into the list lands on the selected tab; moving along it, the stop goes with the focus.
    preferida: selecionada ?? abas.find((aba) => aba.ativa)?.contaId,
    focarAba,
    abrirMenu: menu.abrir,
    moverPorTeclado: (contaId, de, ordem) => {
      anuncios.esperarMovida(contaId, de);
      aoReordenar(ordem);
    },
  });
  const { renomeando } = renome;
  const { arrastada, alvo } = arraste;
  const parada = teclado.parada;

  function remover(aba: Aba) {
    // The tab goes when the host says so; until then the focus waits on it.
    focarAba(aba.contaId);
    aoRemover(aba.contaId, false);
  }

  return (
    <div
      className="barra-abas"
      onBlur={(evento) => {
        if (!evento.currentTarget.contains(evento.relatedTarget as Node | null)) teclado.setFocada(null);
      }}
    >
      <div className="abas-faixa" ref={faixa}>
        {abas.length === 0 && <p className="abas-vazio">Nenhum numero aberto. Use o + para conectar um.</p>}
        <div role="tablist" aria-label="Numeros abertos" className="abas" onKeyDown={teclado.teclarNaLista}>
          {abas.map((aba) => {
            const rotulo = rotuloDoEstado(aba.estado);
            const nome = nomeDe(aba);
            const naoLidas = naoLidasDe(aba);
            const motivo = textoDaParada(aba) || textoDoMotivo(aba.motivoSaida);
            const silenciada = textoDoSilencio(aba, agora);
            const atalho = atalhoDaPosicao(abas.indexOf(aba), abas.length);
            const dica = `${nome} — ${rotulo}${motivo ? `: ${motivo}` : ""}${silenciada ? ` · ${silenciada}` : ""}`;
            const ativa = aba.contaId === selecionada;
            const emRenome = renomeando?.contaId === aba.contaId;
            const classes = [
              "aba",
              ativa ? "ativa" : "",
              emRenome ? "em-renome" : "",
              alvo === aba.contaId ? "alvo" : "",
              arrastada === aba.contaId ? "arrastada" : "",
            ];
            return (
              <button
                key={aba.contaId}
                type="button"
                role="tab"
                data-conta={aba.contaId}
                aria-selected={ativa}
                tabIndex={aba.contaId === parada ? 0 : -1}
                aria-describedby={idDica}
                className={classes.filter(Boolean).join(" ")}
                title={atalho ? `${dica} (${atalho})` : dica}
                aria-label={naoLidas ? `${dica}, ${textoNaoLidas(naoLidas)}` : dica}
                aria-keyshortcuts={atalho ? atalho.replace("Ctrl", "Control") : undefined}
                style={estiloDaCor(aba.cor)}
                draggable={!emRenome}
                onFocus={() => {
                  anuncios.focou(aba.contaId);
                  teclado.setFocada(aba.contaId);
                }}
                onClick={() => aoAtivar(aba.contaId)}
                {...arraste.arrastavel(aba.contaId)}
                {...arraste.alvoDeArraste(aba.contaId)}
              >
                <ConteudoAba
                  nome={nome}
                  estado={aba.estado}
                  rotulo={rotulo}
                  naoLidas={naoLidas}
                  silenciada={Boolean(silenciada)}
                />
              </button>
            );
          })}
        </div>
        {/* A tab list holds tabs only: each tab's button, menu and rename field are laid over it from here. */}
        <div className="abas-controles">
          {abas.map((aba) => {
            const nome = nomeDe(aba);
            const emRenome = renomeando?.contaId === aba.contaId ? renomeando : null;
            const lugar = posicoes[aba.contaId];
            return (
              <div
                key={aba.contaId}
                className={aba.contaId === selecionada ? "aba-controle ativa" : "aba-controle"}
                style={lugar ? { left: lugar.left, top: lugar.top, width: lugar.width, height: lugar.height } : undefined}
                {...arraste.alvoDeArraste(aba.contaId)}
              >
                {emRenome && (
                  <input
                    className="aba-renome"
                    aria-label={`Novo apelido de ${nome}`}
                    value={emRenome.texto}
                    autoFocus
                    onClick={pararClique}
                    onChange={(e) => renome.digitar(aba.contaId, e.target.value)}
                    onKeyDown={(e) => {
                      if (e.key === "Enter") renome.encerrar(aba, "enter");
                      if (e.key === "Escape") renome.encerrar(aba, "escape");
                    }}
                    onBlur={() => renome.encerrar(aba, "saida")}
                  />
                )}
                <button
                  type="button"
                  className="aba-opcoes"
                  data-conta={aba.contaId}
                  // Only the tab holding the tab stop puts its button in the Tab order, right after the list.
                  tabIndex={aba.contaId === parada ? 0 : -1}
                  aria-label={`Opcoes de ${nome}`}
                  title={`Opcoes de ${nome}`}
                  aria-haspopup="menu"
                  aria-expanded={menu.menuDe === aba.contaId}
                  onClick={(e) => {
                    e.stopPropagation();
                    menu.alternar(aba.contaId);
                  }}
                >
                  <Icone nome="tres-pontos" />
                </button>
                {menu.menuDe === aba.contaId && (
                  <MenuDaAba
                    aba={aba}
                    nome={nome}
                    aoSair={() => menu.sair(aba.contaId)}
                    aoFechar={menu.fechar}
                    aoApelidar={() => {
                      menu.fechar();
                      renome.comecar(aba);
                    }}
                    aoRecarregar={() => {
                      menu.fechar();
                      focarAba(aba.contaId);
                      aoRecarregar(aba.contaId);
                    }}
                    silenciada={Boolean(textoDoSilencio(aba, agora))}
                    aoColorir={(cor) => {
                      menu.fechar();
                      focarAba(aba.contaId);
                      aoColorir?.(aba.contaId, cor);
                    }}
                    aoSilenciar={(por) => {
                      menu.fechar();
                      focarAba(aba.contaId);
                      aoSilenciar?.(aba.contaId, por);
                    }}
                    aoRemover={(deslogar) => {
                      menu.fechar();
                      if (deslogar) {
                        // The dialog gives the focus back to the tab when it closes.
                        focarAba(aba.contaId);
                        setDeslogando(aba);
                      } else remover(aba);
                    }}
                  />
                )}
              </div>
            );
          })}
        </div>
      </div>
      <button
        type="button"
        ref={mais}
        className="aba-mais"
        aria-label="Adicionar ou conectar numero"
        title="Adicionar ou conectar numero"
        onClick={aoAdicionar}
      >
        <Icone nome="mais" />
      </button>
      <p id={idDica} className="so-leitor">
        Setas escolhem o número; Control, Shift e as setas mudam a aba de lugar; Shift e F10 abrem as opções.
      </p>
      <p className="so-leitor abas-anuncio" aria-live="polite" aria-atomic="true">
        {anuncios.anuncio}
      </p>
      {deslogando && (
        <DialogoConfirmacao
          titulo={`Remover ${nomeDe(deslogando)} e sair do WhatsApp?`}
          perigo
          confirmar="Remover e sair"
          aoCancelar={() => setDeslogando(null)}
          aoConfirmar={() => {
            const aba = deslogando;
            setDeslogando(null);
            focarAba(aba.contaId);
            aoRemover(aba.contaId, true);
          }}
        >
          <p>
            O login deste número é apagado desta máquina. Para usar o número aqui de novo, será preciso ler o QR Code com o
            celular outra vez.
          </p>
        </DialogoConfirmacao>
      )}
    </div>
  );
}

interface PropsMenu {
  aba: Aba;
  nome: string;
  aoSair: () => void;
  aoFechar: () => void;
  aoApelidar: () => void;
  aoRemover: (deslogar: boolean) => void;
  aoRecarregar: () => void;
  silenciada: boolean;
  aoColorir: (cor: number) => void;
  aoSilenciar: (por: Silencio) => void;
}

/** A tab's menu: it takes the focus when it opens and closes as soon as the focus leaves it. */
function MenuDaAba({
  aba,
  nome,
  aoSair,
  aoFechar,
  aoApelidar,
  aoRemover,
  aoRecarregar,
  silenciada,
  aoColorir,
  aoSilenciar,
}: PropsMenu) {
  const menu = useRef<HTMLDivElement>(null);
  useEffect(() => {
    menu.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, []);

  function perderFoco(evento: FocusEvent<HTMLDivElement>) {
    const para = evento.relatedTarget as Node | null;
    if (para && menu.current?.contains(para)) return;
    // Focus moving to the tab's own button is that button's click, which toggles the menu itself.
    if (para instanceof HTMLElement && para.classList.contains("aba-opcoes") && para.dataset.conta === aba.contaId) return;
    aoFechar();
  }

  return (
    <div
      ref={menu}
      role="menu"
      aria-label={`Opcoes de ${nome}`}
      className="aba-menu"
      onClick={pararClique}
      // A press on the menu's own padding must not take the focus out of it (and so close it).
      onMouseDown={(evento) => evento.preventDefault()}
      onBlur={perderFoco}
      onKeyDown={(evento) => void teclaNoMenu(evento, aoSair)}
    >
      <button type="button" role="menuitem" tabIndex={-1} onClick={aoApelidar}>
        Apelidar
      </button>
      <button type="button" role="menuitem" tabIndex={-1} onClick={aoRecarregar}>
        Recarregar a página
      </button>
      <div role="group" aria-label="Cor" className="aba-menu-grupo">
        <span className="aba-menu-titulo" aria-hidden="true">
          Cor
        </span>
        <div className="aba-menu-cores">
          {CORES.map((cor, i) => (
            <button
              key={cor.nome}
              type="button"
              role="menuitemradio"
              tabIndex={-1}
              aria-checked={corDe(aba.cor) === cor}
              aria-label={cor.nome}
              title={cor.nome}
              className="aba-menu-cor"
              style={estiloDaCor(i)}
              onClick={() => aoColorir(i)}
            />
          ))}
        </div>
      </div>
      {silenciada ? (
        <button type="button" role="menuitem" tabIndex={-1} onClick={() => aoSilenciar("nao")}>
          Reativar avisos
        </button>
      ) : (
        <div role="group" aria-label="Silenciar avisos" className="aba-menu-grupo">
          <span className="aba-menu-titulo" aria-hidden="true">
            Silenciar avisos
          </span>
          <button type="button" role="menuitem" tabIndex={-1} onClick={() => aoSilenciar("1h")}>
            Por 1 hora
          </button>
          <button type="button" role="menuitem" tabIndex={-1} onClick={() => aoSilenciar("8h")}>
            Por 8 horas
          </button>
          <button type="button" role="menuitem" tabIndex={-1} onClick={() => aoSilenciar("sempre")}>
            Até eu reativar
          </button>
        </div>
      )}
      <button type="button" role="menuitem" tabIndex={-1} onClick={() => aoRemover(false)}>
        Fechar aba <span className="aba-menu-dica">mantem o login</span>
      </button>
      <button type="button" role="menuitem" tabIndex={-1} className="perigo" onClick={() => aoRemover(true)}>
        Remover e sair do WhatsApp <span className="aba-menu-dica">apaga o login desta maquina</span>
      </button>
    </div>
  );
}
