import type { Ref } from "react";
import { textoDaArea } from "./rotulos";
import type { Aba } from "../plataforma/abas";

const BALAO = `${import.meta.env.BASE_URL}marca/miru-balao.svg`;

interface Props {
  ativa?: Aba;
  /** How the active tab is called (its nickname, number or position). */
  nome?: string;
  ref?: Ref<HTMLElement>;
}

/** Transparent region that the host covers with the active account's WhatsApp view. */
export function AreaConversa({ ativa, nome, ref }: Props) {
  return (
    <section ref={ref} className="area-conversa" aria-label="Conversa">
      <div className="area-conversa-aviso">
        <img src={BALAO} width={40} height={40} alt="" />
        {ativa ? (
          <>
            <strong>{nome ?? ativa.apelido}</strong>
            <p>{textoDaArea(ativa.estado)}</p>
            <p className="fraco">O WhatsApp Web deste numero e exibido aqui dentro do aplicativo.</p>
          </>
        ) : (
          <>
            <strong>Nenhum numero aberto</strong>
            <p>Use o + na barra de abas para adicionar e conectar um numero.</p>
          </>
        )}
      </div>
    </section>
  );
}
