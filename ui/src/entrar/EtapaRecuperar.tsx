import { useState, type FormEvent } from "react";
import { CaixaErro } from "../erros/CaixaErro";
import { useSessao } from "../sessao/contexto";
import { CampoRotulado } from "./CampoRotulado";

export function EtapaRecuperar({ aoVoltar }: { aoVoltar: () => void }) {
  const { cliente } = useSessao();
  const [enviando, setEnviando] = useState(false);
  const [erro, setErro] = useState<unknown>(null);
  const [enviado, setEnviado] = useState(false);

  async function enviar(evento: FormEvent<HTMLFormElement>) {
    evento.preventDefault();
    const email = String(new FormData(evento.currentTarget).get("email") ?? "");
    setErro(null);
    setEnviando(true);
    try {
      await cliente.post("/v1/auth/recuperar", { email });
      setEnviado(true);
    } catch (falha) {
      setErro(falha);
    } finally {
      setEnviando(false);
    }
  }

  if (enviado) {
    return (
      <div>
        <h1>Confira seu e-mail</h1>
        <p className="fraco">
          Se houver uma conta que possa recuperar a senha com esse e-mail, o link já saiu. Ele vale por pouco tempo e só
          pode ser usado uma vez. Não chegou? Confira a caixa de spam, ou fale com quem administra o MIRU na sua empresa.
        </p>
        <button type="button" className="botao-largo" onClick={aoVoltar}>
          Voltar para a entrada
        </button>
      </div>
    );
  }

  return (
    <form onSubmit={enviar}>
      <h1>Recuperar a senha</h1>
      <p className="fraco">Diga o e-mail da sua conta. Se der para recuperar por aqui, o link chega nele.</p>
      {erro != null && <CaixaErro erro={erro} />}
      <CampoRotulado rotulo="E-mail">
        <input type="email" name="email" autoComplete="username" required autoFocus spellCheck={false} />
      </CampoRotulado>
      <button type="submit" className="botao-principal botao-largo" disabled={enviando}>
        {enviando ? "Enviando…" : "Enviar o link"}
      </button>
      <div className="entrar-voltar">
        <button type="button" className="botao-discreto" onClick={aoVoltar}>
          Voltar
        </button>
      </div>
    </form>
  );
}
