import { useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";

const TAMANHO = 6;
const vazio = () => Array<string>(TAMANHO).fill("");

interface Props {
  name?: string;
  aoCompletar?: (codigo: string) => void;
}

/**
 * Six one-digit boxes for an authenticator code. Pasting anything that is not six
 * digits switches to a single input for a recovery code.
 */
export function CampoCodigo({ name = "codigo", aoCompletar }: Props) {
  const [digitos, setDigitos] = useState<string[]>(vazio);
  const [recuperacao, setRecuperacao] = useState<string | null>(null);
  const caixas = useRef<Array<HTMLInputElement | null>>([]);

  const focar = (indice: number) => caixas.current[indice]?.focus();

  function completar(novos: string[]) {
    if (novos.every((d) => d !== "")) aoCompletar?.(novos.join(""));
  }

  function digitar(indice: number, texto: string) {
    const numeros = texto.replace(/\D/g, "");
    const novos = [...digitos];
    if (numeros === "") {
      novos[indice] = "";
      setDigitos(novos);
      return;
    }
    const quantos = Math.min(numeros.length, TAMANHO - indice);
    for (let k = 0; k < quantos; k++) novos[indice + k] = numeros[k];
    setDigitos(novos);
    focar(Math.min(indice + numeros.length, TAMANHO - 1));
    completar(novos);
  }

  function tecla(indice: number, evento: KeyboardEvent<HTMLInputElement>) {
    if (evento.key === "Backspace" && digitos[indice] === "" && indice > 0) {
      evento.preventDefault();
      const novos = [...digitos];
      novos[indice - 1] = "";
      setDigitos(novos);
      focar(indice - 1);
    } else if (evento.key === "ArrowLeft" && indice > 0) {
      evento.preventDefault();
      focar(indice - 1);
    } else if (evento.key === "ArrowRight" && indice < TAMANHO - 1) {
      evento.preventDefault();
      focar(indice + 1);
    }
  }

  function colar(evento: ClipboardEvent<HTMLInputElement>) {
    evento.preventDefault();
    const texto = evento.clipboardData.getData("text").trim();
    const numeros = texto.replace(/\D/g, "");
    if (numeros.length === TAMANHO) {
      const novos = numeros.split("");
      setDigitos(novos);
      focar(TAMANHO - 1);
      completar(novos);
    } else {
      setRecuperacao(texto);
    }
  }

  if (recuperacao !== null) {
    return (
      <div className="campo-codigo">
        <input type="hidden" name={name} value={recuperacao} data-modo="recuperacao" />
        <label className="campo">
          <span className="rotulo-campo">Código de recuperação</span>
          <input
            type="text"
            name={name}
            autoComplete="one-time-code"
            required
            autoFocus
            spellCheck={false}
            value={recuperacao}
            onChange={(e) => setRecuperacao(e.target.value)}
          />
        </label>
        <button
          type="button"
          className="botao-discreto"
          onClick={() => {
            setDigitos(vazio());
            setRecuperacao(null);
          }}
        >
          Digitar o código de 6 dígitos
        </button>
      </div>
    );
  }

  return (
    <div className="campo-codigo">
      <input type="hidden" name={name} value={digitos.join("")} data-modo="digitos" />
      <div role="group" aria-label="Código de seis dígitos" className="caixas-codigo">
        {digitos.map((digito, indice) => (
          <input
            key={indice}
            ref={(el) => {
              caixas.current[indice] = el;
            }}
            type="text"
            inputMode="numeric"
            aria-label={`Dígito ${indice + 1} de 6`}
            autoComplete={indice === 0 ? "one-time-code" : "off"}
            autoFocus={indice === 0}
            value={digito}
            onChange={(e) => digitar(indice, e.target.value)}
            onKeyDown={(e) => tecla(indice, e)}
            onPaste={colar}
            onFocus={(e) => e.target.select()}
          />
        ))}
      </div>
    </div>
  );
}
