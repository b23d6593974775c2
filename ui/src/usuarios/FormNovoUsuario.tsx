import type { FormEvent } from "react";
import { CampoRotulado, CampoSenha } from "../entrar";
import { papelDe, papeisDeCriacao, textoDoPapel } from "./papeis";

export interface NovoUsuario {
  email: string;
  nome: string;
  papel: string;
  senhaInicial: string;
}

interface Props {
  escrever: boolean;
  atribuiveis: string[] | undefined;
  enviando: boolean;
  aoCriar: (novo: NovoUsuario) => void;
  aoCancelar: () => void;
}

export function FormNovoUsuario({ escrever, atribuiveis, enviando, aoCriar, aoCancelar }: Props) {
  const papeis = papeisDeCriacao(atribuiveis);
  const inicial = papeis.includes("operador") ? "operador" : papeis[0];

  function criar(evento: FormEvent<HTMLFormElement>) {
    evento.preventDefault();
    const dados = new FormData(evento.currentTarget);
    aoCriar({
      email: String(dados.get("email") ?? "").trim(),
      nome: String(dados.get("nome") ?? "").trim(),
      papel: String(dados.get("papel") ?? ""),
      senhaInicial: String(dados.get("senhaInicial") ?? ""),
    });
  }

  return (
    <section className="cartao form-novo-usuario" aria-labelledby="titulo-novo-usuario">
      <h2 id="titulo-novo-usuario">Novo usuário</h2>
      {!escrever && <p className="fraco">A pessoa entra na sua equipe. Mudá-la de equipe depois é com quem administra.</p>}
      <form onSubmit={criar}>
        <div className="form-grade">
          <CampoRotulado rotulo="Nome">
            <input name="nome" required maxLength={200} autoFocus autoComplete="off" />
          </CampoRotulado>
          <CampoRotulado rotulo="E-mail" dica="O acesso é sempre por e-mail e senha.">
            <input name="email" type="email" required maxLength={254} autoComplete="off" />
          </CampoRotulado>
          <CampoRotulado rotulo="Papel">
            <select name="papel" defaultValue={inicial}>
              {papeis.map((valor) => (
                <option key={valor} value={valor}>
                  {papelDe(valor) ? `${textoDoPapel(valor)} — ${papelDe(valor)!.explicacao}` : valor}
                </option>
              ))}
            </select>
          </CampoRotulado>
          <CampoRotulado rotulo="Senha inicial" dica="Pelo menos 12 caracteres. A pessoa deve trocá-la ao entrar.">
            <CampoSenha name="senhaInicial" autoComplete="new-password" minimo={12} />
          </CampoRotulado>
        </div>
        <div className="linha-botoes">
          <button type="submit" className="botao-principal" disabled={enviando}>
            Criar
          </button>
          <button type="button" onClick={aoCancelar}>
            Cancelar
          </button>
        </div>
      </form>
    </section>
  );
}
