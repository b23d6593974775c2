import { Link } from "react-router";
import { useSessao } from "../sessao/contexto";

const PASSOS = [
  {
    titulo: "Conecte um número",
    texto: "Leia o QR Code com o WhatsApp do celular que vai enviar.",
    link: "Conectar número",
    para: "/contas",
    permissao: "contas:conectar",
  },
  {
    titulo: "Traga seus contatos",
    texto: "Importe uma planilha ou cadastre à mão.",
    link: "Importar contatos",
    para: "/contatos/importar",
    permissao: "contatos:escrever",
  },
  {
    titulo: "Comece a conversar",
    texto: "Abra uma conversa, escreva e acompanhe a resposta aqui mesmo.",
    link: "Abrir conversas",
    para: "/conversas",
    permissao: "conversas:enviar",
  },
] as const;

export function PrimeirosPassos() {
  const { pode } = useSessao();
  return (
    <section className="cartao primeiros-passos" aria-labelledby="titulo-passos">
      <h2 id="titulo-passos">Comece por aqui</h2>
      <p className="fraco">Três passos até a primeira mensagem sair. Dá para fazer hoje.</p>
      <ol>
        {PASSOS.map((passo, i) => (
          <li key={passo.para}>
            <span className="passo-numero" aria-hidden="true">
              {i + 1}
            </span>
            <span className="passo-textos">
              <strong>{passo.titulo}</strong>
              <span className="fraco">{passo.texto}</span>
            </span>
            {pode(passo.permissao) && (
              <Link to={passo.para} className="botao">
                {passo.link}
              </Link>
            )}
          </li>
        ))}
      </ol>
    </section>
  );
}
