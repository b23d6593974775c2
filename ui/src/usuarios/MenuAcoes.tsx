import { useEffect, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { Icone } from "../icones/Icone";
import { teclaNoMenu } from "../menu/teclasDoMenu";
import { posicaoMenu, type PosicaoMenu } from "./posicaoMenu";

export interface AcaoDoMenu {
  texto: string;
  perigo?: boolean;
  aoEscolher: () => void;
}

interface Props {
  rotulo: string;
  acoes: AcaoDoMenu[];
  gatilho?: ReactNode;
}

/**
 * A button that toggles a floating list of actions. The list is drawn at the end of the
 * document, so no scrolling box clips it, and placed against the button by `posicaoMenu`.
 */
export function MenuAcoes({ rotulo, acoes, gatilho }: Props) {
  const [aberto, setAberto] = useState(false);
  const [posicao, setPosicao] = useState<PosicaoMenu | null>(null);
  const botao = useRef<HTMLButtonElement>(null);
  const lista = useRef<HTMLDivElement>(null);
  // Where the button was when the list was placed against it.
  const ancora = useRef<DOMRect | null>(null);

  useLayoutEffect(() => {
    if (!aberto || !botao.current || !lista.current) return;
    ancora.current = botao.current.getBoundingClientRect();
    setPosicao(
      posicaoMenu(ancora.current, lista.current.scrollHeight, {
        largura: window.innerWidth,
        altura: window.innerHeight,
      }),
    );
  }, [aberto]);

  // Once placed (and visible), the first action takes the focus.
  useEffect(() => {
    if (aberto && posicao) lista.current?.querySelector<HTMLElement>('[role="menuitem"]')?.focus();
  }, [aberto, posicao]);

  useEffect(() => {
    if (!aberto) return;
    const fora = (evento: PointerEvent) => {
      const alvo = evento.target as Node;
      if (!botao.current?.contains(alvo) && !lista.current?.contains(alvo)) setAberto(false);
    };
    const tecla = (evento: globalThis.KeyboardEvent) => {
      if (evento.key !== "Escape") return;
      setAberto(false);
      botao.current?.focus();
    };
    // A list left where the button used to be would float over the wrong row. Only a scroll
    // that moved the button counts: one scrolling the list itself, or a scroll event that was
    // still on its way from before the list was placed, leaves it where it belongs.
    const fechar = () => setAberto(false);
    const rolou = () => {
      const antes = ancora.current;
      const agora = botao.current?.getBoundingClientRect();
      if (!antes || !agora || agora.top !== antes.top || agora.left !== antes.left) setAberto(false);
    };
    document.addEventListener("pointerdown", fora);
    document.addEventListener("keydown", tecla);
    window.addEventListener("resize", fechar);
    document.addEventListener("scroll", rolou, true);
    return () => {
      document.removeEventListener("pointerdown", fora);
      document.removeEventListener("keydown", tecla);
      window.removeEventListener("resize", fechar);
      document.removeEventListener("scroll", rolou, true);
    };
  }, [aberto]);

  function sair() {
    setAberto(false);
    botao.current?.focus();
  }

  return (
    <>
      <button
        ref={botao}
        type="button"
        className="botao-menu-acoes"
        aria-label={rotulo}
        title={rotulo}
        aria-haspopup="menu"
        aria-expanded={aberto}
        onClick={() => {
          setPosicao(null);
          setAberto((a) => !a);
        }}
      >
        {gatilho ?? <Icone nome="tres-pontos" />}
      </button>
      {aberto &&
        createPortal(
          <div
            ref={lista}
            role="menu"
            aria-label={rotulo}
            className={posicao?.acima ? "menu-acoes acima" : "menu-acoes"}
            style={
              posicao
                ? { top: posicao.top, bottom: posicao.bottom, right: posicao.right, maxHeight: posicao.maxHeight }
                : { visibility: "hidden", top: 0, right: 0 }
            }
            onKeyDown={(evento) => void teclaNoMenu(evento, sair)}
          >
            {acoes.map((acao) => (
              <button
                key={acao.texto}
                type="button"
                role="menuitem"
                className={acao.perigo ? "perigo" : undefined}
                onClick={() => {
                  // The button holds the focus again before the action opens a dialog that gives it back there.
                  sair();
                  acao.aoEscolher();
                }}
              >
                {acao.texto}
              </button>
            ))}
          </div>,
          document.body,
        )}
    </>
  );
}
