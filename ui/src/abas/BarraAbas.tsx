import { useEffect, useId, useRef, useState, type DragEvent, type FocusEvent, type KeyboardEvent, type MouseEvent } from "react";
import { Icone } from "../icones/Icone";
import { teclaNoMenu } from "../menu/teclasDoMenu";
import { ConteudoAba } from "./ConteudoAba";
import { naoLidasDe, textoDaParada, textoDoMotivo, textoNaoLidas } from "./naoLidas";
import { apelidoProprio, nomeDaAba } from "./nomeDaAba";
import { novaOrdem } from "./novaOrdem";
import { rotuloDoEstado } from "./rotulos";
import type { Aba } from "./tipos";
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
  /** Told when a tab menu opens or closes: the account view drawn over the page would hide it. */
  aoMenuAberto?: (aberto: boolean) => void;
}

interface Renomeando {
  contaId: string;
  texto: string;
}

const pararClique = (evento: MouseEvent) => evento.stopPropagation();

/** Keys that move the focus along the tab list. */
const NAVEGACAO: Record<string, (atual: number, total: number) => number> = {
  ArrowRight: (atual, total) => (atual + 1) % total,
  ArrowLeft: (atual, total) => (atual - 1 + total) % total,
  Home: () => 0,
  End: (_atual, total) => total - 1,
};

const ehMover = (evento: KeyboardEvent) =>
  evento.ctrlKey && evento.shiftKey && (evento.key === "ArrowLeft" || evento.key === "ArrowRight");

export function BarraAbas({
  abas,
  emConversa,
  aoAtivar,
  aoAdicionar,
  aoRemover,
  aoApelidar,
  aoReordenar,
  aoRecarregar,
  aoMenuAberto,
}: Props) {
  const [menuDe, setMenuDe] = useState<string | null>(null);
  const [renomeando, setRenomeando] = useState<Renomeando | null>(null);
  const [arrastada, setArrastada] = useState<string | null>(null);
  const [alvo, setAlvo] = useState<string | null>(null);
  // The tab that has the focus while the focus is in the bar; the list's one tab stop follows it.
  const [focada, setFocada] = useState<string | null>(null);
  // The last tab that had the focus, kept after the focus left, to find a neighbour when it closes.
  const ultimaFocada = useRef<string | null>(null);
  const [anuncio, setAnuncio] = useState("");
  // Enter and Escape end a rename before the input loses focus; the blur must not act again.
  const renomeEncerrado = useRef(false);
  // A tab moved by keyboard, waiting for the host's list that shows it in its new place.
  const movida = useRef<{ contaId: string; de: number } | null>(null);
  const faixa = useRef<HTMLDivElement>(null);
  const mais = useRef<HTMLButtonElement>(null);
  const listaAnterior = useRef<Aba[]>(abas);
  const posicoes = usePosicoesDasAbas(faixa);
  const idDica = useId();

  const ids = abas.map((aba) => aba.contaId);
  const selecionada = emConversa ? abas.find((aba) => aba.ativa)?.contaId : undefined;
  // Coming into the list lands on the selected tab; moving along it, the stop goes with the focus.
  const parada =
    (focada !== null && ids.includes(focada) ? focada : undefined) ??
    selecionada ??
    abas.find((aba) => aba.ativa)?.contaId ??
    ids[0];

  const elementoDaAba = (contaId: string) =>
    [...(faixa.current?.querySelectorAll<HTMLElement>('[role="tab"]') ?? [])].find((e) => e.dataset.conta === contaId);
  const botaoDeOpcoes = (contaId: string) =>
    [...(faixa.current?.querySelectorAll<HTMLElement>(".aba-opcoes") ?? [])].find((e) => e.dataset.conta === contaId);

  const menuAberto = menuDe !== null;
  useEffect(() => {
    aoMenuAberto?.(menuAberto);
  }, [aoMenuAberto, menuAberto]);

  useEffect(() => {
    if (menuDe === null) return;
    const fechar = () => setMenuDe(null);
    const tecla = (evento: globalThis.KeyboardEvent) => {
      if (evento.key !== "Escape") return;
      fechar();
      botaoDeOpcoes(menuDe)?.focus();
    };
    window.addEventListener("click", fechar);
    window.addEventListener("keydown", tecla);
    return () => {
      window.removeEventListener("click", fechar);
      window.removeEventListener("keydown", tecla);
    };
  }, [menuDe]);

  // Every new list from the host: follow a tab moved by keyboard, and keep the focus in the
  // bar when the tab that had it went away.
  useEffect(() => {
    const anterior = listaAnterior.current;
    listaAnterior.current = abas;
    const pedido = movida.current;
    if (pedido) {
      const agora = abas.findIndex((aba) => aba.contaId === pedido.contaId);
      if (agora >= 0 && agora !== pedido.de) {
        movida.current = null;
        setAnuncio(`${nomeDaAba(abas[agora], agora + 1)} na posição ${agora + 1} de ${abas.length}.`);
        elementoDaAba(pedido.contaId)?.focus();
      }
    }
    const foco = document.activeElement;
    const perdida = ultimaFocada.current;
    if (perdida !== null && !ids.includes(perdida) && (foco === null || foco === document.body)) {
      ultimaFocada.current = null;
      const eraEm = anterior.findIndex((aba) => aba.contaId === perdida);
      const vizinha = abas[Math.min(Math.max(eraEm, 0), abas.length - 1)];
      if (vizinha) elementoDaAba(vizinha.contaId)?.focus();
      else mais.current?.focus();
    }
    // Only a new list matters here; the rest is read as it stands then.
  }, [abas]);

  function comecarRenome(aba: Aba) {
    renomeEncerrado.current = false;
    setRenomeando({ contaId: aba.contaId, texto: apelidoProprio(aba) });
  }

  function encerrarRenome(aba: Aba, como: "enter" | "escape" | "saida") {
    if (renomeEncerrado.current || !renomeando) return;
    renomeEncerrado.current = true;
    const texto = renomeando.texto.trim();
    if (como === "enter" && texto !== "") aoApelidar(aba.contaId, texto);
    if (como === "saida" && texto !== "" && texto !== apelidoProprio(aba)) aoApelidar(aba.contaId, texto);
    setRenomeando(null);
    // Ended from the keyboard, the focus goes back to the tab; leaving the field already put it elsewhere.
    if (como !== "saida") elementoDaAba(aba.contaId)?.focus();
  }

  function abrirMenu(contaId: string) {
    setMenuDe((atual) => (atual === contaId ? null : contaId));
  }

  function sairDoMenu(contaId: string) {
    setMenuDe(null);
    botaoDeOpcoes(contaId)?.focus();
  }

  function soltar(evento: DragEvent, contaId: string) {
    evento.preventDefault();
    const ordem = novaOrdem(ids, arrastada, contaId);
    setArrastada(null);
    setAlvo(null);
    if (ordem) aoReordenar(ordem);
  }

  const alvoDeArraste = (contaId: string) => ({
    onDragOver: (e: DragEvent) => {
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = "move";
      setAlvo(contaId);
    },
    onDragLeave: () => setAlvo((atual) => (atual === contaId ? null : atual)),
    onDrop: (e: DragEvent) => soltar(e, contaId),
  });

  function teclarNaLista(evento: KeyboardEvent<HTMLDivElement>) {
    const aqui = (evento.target as HTMLElement).dataset.conta;
    const indice = aqui === undefined ? -1 : ids.indexOf(aqui);
    if (indice < 0) return;
    if (ehMover(evento)) {
      evento.preventDefault();
      const vizinha = ids[indice + (evento.key === "ArrowRight" ? 1 : -1)];
      const ordem = vizinha === undefined ? null : novaOrdem(ids, aqui!, vizinha);
      if (!ordem) return;
      movida.current = { contaId: aqui!, de: indice };
      aoReordenar(ordem);
      return;
    }
    if ((evento.shiftKey && evento.key === "F10") || evento.key === "ContextMenu") {
      evento.preventDefault();
      setMenuDe(aqui!);
      return;
    }
    const passo = NAVEGACAO[evento.key];
    if (!passo || evento.altKey || evento.ctrlKey || evento.metaKey) return;
    evento.preventDefault();
    const destino = ids[passo(indice, ids.length)];
    setFocada(destino);
    elementoDaAba(destino)?.focus();
  }

  return (
    <div
      className="barra-abas"
      onBlur={(evento) => {
        if (!evento.currentTarget.contains(evento.relatedTarget as Node | null)) setFocada(null);
      }}
    >
      <div className="abas-faixa" ref={faixa}>
        {abas.length === 0 && <p className="abas-vazio">Nenhum numero aberto. Use o + para conectar um.</p>}
        <div role="tablist" aria-label="Numeros abertos" className="abas" onKeyDown={teclarNaLista}>
          {abas.map((aba, indice) => {
            const rotulo = rotuloDoEstado(aba.estado);
            const nome = nomeDaAba(aba, indice + 1);
            const naoLidas = naoLidasDe(aba);
            const motivo = textoDaParada(aba) || textoDoMotivo(aba.motivoSaida);
            const dica = `${nome} — ${rotulo}${motivo ? `: ${motivo}` : ""}`;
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
                title={dica}
                aria-label={naoLidas ? `${dica}, ${textoNaoLidas(naoLidas)}` : dica}
                draggable={!emRenome}
                onFocus={() => {
                  ultimaFocada.current = aba.contaId;
                  setFocada(aba.contaId);
                }}
                onClick={() => aoAtivar(aba.contaId)}
                onDragStart={(e) => {
                  if (e.dataTransfer) {
                    e.dataTransfer.effectAllowed = "move";
                    e.dataTransfer.setData("text/plain", aba.contaId);
                  }
                  setArrastada(aba.contaId);
                }}
                onDragEnd={() => {
                  setArrastada(null);
                  setAlvo(null);
                }}
                {...alvoDeArraste(aba.contaId)}
              >
                <ConteudoAba nome={nome} estado={aba.estado} rotulo={rotulo} naoLidas={naoLidas} />
              </button>
            );
          })}
        </div>
        {/* A tab list holds tabs only: each tab's button, menu and rename field are laid over it from here. */}
        <div className="abas-controles">
          {abas.map((aba, indice) => {
            const nome = nomeDaAba(aba, indice + 1);
            const emRenome = renomeando?.contaId === aba.contaId ? renomeando : null;
            const lugar = posicoes[aba.contaId];
            return (
              <div
                key={aba.contaId}
                className={aba.contaId === selecionada ? "aba-controle ativa" : "aba-controle"}
                style={lugar ? { left: lugar.left, top: lugar.top, width: lugar.width, height: lugar.height } : undefined}
                {...alvoDeArraste(aba.contaId)}
              >
                {emRenome && (
                  <input
                    className="aba-renome"
                    aria-label={`Novo apelido de ${nome}`}
                    value={emRenome.texto}
                    autoFocus
                    onClick={pararClique}
                    onChange={(e) => setRenomeando({ contaId: aba.contaId, texto: e.target.value })}
                    onKeyDown={(e) => {
                      if (e.key === "Enter") encerrarRenome(aba, "enter");
                      if (e.key === "Escape") encerrarRenome(aba, "escape");
                    }}
                    onBlur={() => encerrarRenome(aba, "saida")}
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
                  aria-expanded={menuDe === aba.contaId}
                  onClick={(e) => {
                    e.stopPropagation();
                    abrirMenu(aba.contaId);
                  }}
                >
                  <Icone nome="tres-pontos" />
                </button>
                {menuDe === aba.contaId && (
                  <MenuDaAba
                    aba={aba}
                    nome={nome}
                    aoSair={() => sairDoMenu(aba.contaId)}
                    aoFechar={() => setMenuDe(null)}
                    aoApelidar={() => {
                      setMenuDe(null);
                      comecarRenome(aba);
                    }}
                    aoRecarregar={() => {
                      setMenuDe(null);
                      elementoDaAba(aba.contaId)?.focus();
                      aoRecarregar(aba.contaId);
                    }}
                    aoRemover={(deslogar) => {
                      setMenuDe(null);
                      // The tab goes when the host says so; until then the focus waits on it.
                      elementoDaAba(aba.contaId)?.focus();
                      aoRemover(aba.contaId, deslogar);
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
        {anuncio}
      </p>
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
}

/** A tab's menu: it takes the focus when it opens and closes as soon as the focus leaves it. */
function MenuDaAba({ aba, nome, aoSair, aoFechar, aoApelidar, aoRemover, aoRecarregar }: PropsMenu) {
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
      <button type="button" role="menuitem" tabIndex={-1} onClick={() => aoRemover(false)}>
        Fechar aba <span className="aba-menu-dica">mantem o login</span>
      </button>
      <button type="button" role="menuitem" tabIndex={-1} className="perigo" onClick={() => aoRemover(true)}>
        Remover e sair do WhatsApp <span className="aba-menu-dica">apaga o login desta maquina</span>
      </button>
    </div>
  );
}
