import { useEffect, useRef, useState, type DragEvent, type MouseEvent } from "react";
import { Icone } from "../icones/Icone";
import { ContadorNaoLidas } from "./ContadorNaoLidas";
import { naoLidasDe, textoDoMotivo, textoNaoLidas } from "./naoLidas";
import { apelidoProprio, nomeDaAba } from "./nomeDaAba";
import { novaOrdem } from "./novaOrdem";
import { rotuloDoEstado } from "./rotulos";
import type { Aba } from "./tipos";
import "./abas.css";

interface Props {
  abas: Aba[];
  emConversa: boolean;
  aoAtivar: (contaId: string) => void;
  aoAdicionar: () => void;
  aoRemover: (contaId: string, deslogar: boolean) => void;
  aoApelidar: (contaId: string, apelido: string) => void;
  aoReordenar: (ordem: string[]) => void;
  /** Told when a tab menu opens or closes: the account view drawn over the page would hide it. */
  aoMenuAberto?: (aberto: boolean) => void;
}

interface Renomeando {
  contaId: string;
  texto: string;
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
  aoMenuAberto,
}: Props) {
  const [menuDe, setMenuDe] = useState<string | null>(null);
  const [renomeando, setRenomeando] = useState<Renomeando | null>(null);
  const [arrastada, setArrastada] = useState<string | null>(null);
  const [alvo, setAlvo] = useState<string | null>(null);
  // Enter and Escape end a rename before the input loses focus; the blur must not act again.
  const renomeEncerrado = useRef(false);

  const menuAberto = menuDe !== null;
  useEffect(() => {
    aoMenuAberto?.(menuAberto);
  }, [aoMenuAberto, menuAberto]);

  useEffect(() => {
    if (menuDe === null) return;
    const fechar = () => setMenuDe(null);
    const tecla = (evento: KeyboardEvent) => {
      if (evento.key === "Escape") fechar();
    };
    window.addEventListener("click", fechar);
    window.addEventListener("keydown", tecla);
    return () => {
      window.removeEventListener("click", fechar);
      window.removeEventListener("keydown", tecla);
    };
  }, [menuDe]);

  function comecarRenome(aba: Aba) {
    renomeEncerrado.current = false;
    setRenomeando({ contaId: aba.contaId, texto: apelidoProprio(aba) });
  }

  function encerrarRenome(aba: Aba, como: "enter" | "escape" | "saida") {
    if (renomeEncerrado.current || !renomeando) return;
    renomeEncerrado.current = true;
    const texto = renomeando.texto.trim();
    if (como === "enter" && texto !== "") aoApelidar(aba.contaId, texto);
    if (como === "saida" && texto !== "" && texto !== aba.apelido) aoApelidar(aba.contaId, texto);
    setRenomeando(null);
  }

  function soltar(evento: DragEvent, contaId: string) {
    evento.preventDefault();
    const ordem = novaOrdem(
      abas.map((aba) => aba.contaId),
      arrastada,
      contaId,
    );
    setArrastada(null);
    setAlvo(null);
    if (ordem) aoReordenar(ordem);
  }

  return (
    <div className="barra-abas">
      <div role="tablist" aria-label="Numeros abertos" className="abas">
        {abas.length === 0 && <p className="abas-vazio">Nenhum numero aberto. Use o + para conectar um.</p>}
        {abas.map((aba, indice) => {
          const rotulo = rotuloDoEstado(aba.estado);
          const nome = nomeDaAba(aba, indice + 1);
          const naoLidas = naoLidasDe(aba);
          const motivo = textoDoMotivo(aba.motivoSaida);
          const dica = `${nome} — ${rotulo}${motivo ? `: ${motivo}` : ""}`;
          const ativa = emConversa && aba.ativa;
          const emRenome = renomeando?.contaId === aba.contaId ? renomeando : null;
          const classes = ["aba", ativa ? "ativa" : "", alvo === aba.contaId ? "alvo" : "", arrastada === aba.contaId ? "arrastada" : ""];
          const conteudo = (
            <>
              <span className={`aba-ponto estado-${aba.estado}`} aria-hidden="true" />
              {emRenome ? (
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
              ) : (
                <span className="aba-apelido">{nome}</span>
              )}
              <span className="aba-estado">{rotulo}</span>
              <ContadorNaoLidas n={naoLidas} />
            </>
          );
          return (
            <div
              key={aba.contaId}
              className={classes.filter(Boolean).join(" ")}
              draggable={!emRenome}
              onDragStart={(e) => {
                if (e.dataTransfer) {
                  e.dataTransfer.effectAllowed = "move";
                  e.dataTransfer.setData("text/plain", aba.contaId);
                }
                setArrastada(aba.contaId);
              }}
              onDragOver={(e) => {
                e.preventDefault();
                if (e.dataTransfer) e.dataTransfer.dropEffect = "move";
                setAlvo(aba.contaId);
              }}
              onDragLeave={() => setAlvo((atual) => (atual === aba.contaId ? null : atual))}
              onDrop={(e) => soltar(e, aba.contaId)}
              onDragEnd={() => {
                setArrastada(null);
                setAlvo(null);
              }}
            >
              {emRenome ? (
                <div className="aba-corpo">{conteudo}</div>
              ) : (
                <button
                  type="button"
                  role="tab"
                  aria-selected={ativa}
                  className="aba-corpo"
                  title={dica}
                  aria-label={naoLidas ? `${dica}, ${textoNaoLidas(naoLidas)}` : dica}
                  onClick={() => aoAtivar(aba.contaId)}
                >
                  {conteudo}
                </button>
              )}
              <button
                type="button"
                className="aba-opcoes"
                aria-label={`Opcoes de ${nome}`}
                aria-haspopup="menu"
                aria-expanded={menuDe === aba.contaId}
                onClick={(e) => {
                  e.stopPropagation();
                  setMenuDe((atual) => (atual === aba.contaId ? null : aba.contaId));
                }}
              >
                <Icone nome="tres-pontos" />
              </button>
              {menuDe === aba.contaId && (
                <div role="menu" className="aba-menu" onClick={pararClique}>
                  <button
                    type="button"
                    role="menuitem"
                    onClick={() => {
                      setMenuDe(null);
                      comecarRenome(aba);
                    }}
                  >
                    Apelidar
                  </button>
                  <button
                    type="button"
                    role="menuitem"
                    onClick={() => {
                      setMenuDe(null);
                      aoRemover(aba.contaId, false);
                    }}
                  >
                    Fechar aba{" "}
                    <span className="aba-menu-dica">mantem o login</span>
                  </button>
                  <button
                    type="button"
                    role="menuitem"
                    className="perigo"
                    onClick={() => {
                      setMenuDe(null);
                      aoRemover(aba.contaId, true);
                    }}
                  >
                    Remover e sair do WhatsApp{" "}
                    <span className="aba-menu-dica">apaga o login desta maquina</span>
                  </button>
                </div>
              )}
            </div>
          );
        })}
      </div>
      <button type="button" className="aba-mais" aria-label="Adicionar ou conectar numero" title="Adicionar ou conectar numero" onClick={aoAdicionar}>
        <Icone nome="mais" />
      </button>
    </div>
  );
}
