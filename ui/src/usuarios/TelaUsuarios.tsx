import { useMemo, useState, type KeyboardEvent } from "react";
import { CartaoEquipes, useEquipes } from "../equipes";

import { AvisoRapido } from "../erros/AvisoRapido";
import { CaixaErro } from "../erros/CaixaErro";
import { ChaveConsulta } from "../erros/ChaveConsulta";
import { DialogoConfirmacao } from "../erros/DialogoConfirmacao";
import { useAviso } from "../erros/useAviso";
import { contagem, numero } from "../formato/formato";
import { useSessao } from "../sessao/contexto";
import { useVerComo } from "../sessao/verComo";
import type { AcoesDaLinha } from "./acoes";
import { useCriacaoUsuario, useExclusao, useNovaSenha, useResetTotp, useSituacao, useUsuarios } from "./api";
import { DialogoExclusao, type Exclusao } from "./DialogoExclusao";
import { DialogoNovaSenha } from "./DialogoNovaSenha";
import { FormNovoUsuario } from "./FormNovoUsuario";
import { ListaPessoas } from "./ListaPessoas";
import type { Usuario } from "./tipos";
import "./usuarios.css";

type Dialogo = { tipo: "senha" | "totp" | "excluir"; usuario: Usuario } | null;
const SECOES = ["pessoas", "equipes"] as const;
type Secao = (typeof SECOES)[number];

/** The arrows, Home and End move along the sections as on the tab bar; the section follows the focus. */
function proximaSecao(tecla: string, atual: Secao): Secao | null {
  const i = SECOES.indexOf(atual);
  const destino: Record<string, number> = { ArrowRight: i + 1, ArrowLeft: i - 1, Home: 0, End: SECOES.length - 1 };
  if (!(tecla in destino)) return null;
  return SECOES[(destino[tecla] + SECOES.length) % SECOES.length];
}

function mensagemDeSaida(nome: string, { numeros, destino }: Exclusao): string {
  if (numeros === 0) return `${nome} saiu do sistema.`;
  if (destino) return `${nome} saiu do sistema. ${numeros} número(s) passaram para ${destino}, conectados como estavam.`;
  return `${nome} saiu do sistema. ${numeros} número(s) ficaram sem dono.`;
}

export function TelaUsuarios() {
  const { eu, pode } = useSessao();
  const verComo = useVerComo();
  const escrever = pode("usuarios:escrever");
  const criar = pode("usuarios:criar");
  const mover = pode("equipes:mover");
  const usuarios = useUsuarios();
  const equipes = useEquipes(escrever);
  const listaDeEquipes = useMemo(() => equipes.data ?? [], [equipes.data]);
  const { aviso, avisar } = useAviso();
  const [erro, setErro] = useState<unknown>(null);
  const [criando, setCriando] = useState(false);
  const [dialogo, setDialogo] = useState<Dialogo>(null);
  const [secao, setSecao] = useState<Secao>("pessoas");
  const fecharDialogo = () => setDialogo(null);

  function teclarNasSecoes(evento: KeyboardEvent<HTMLDivElement>) {
    const proxima = proximaSecao(evento.key, secao);
    if (!proxima || evento.altKey || evento.ctrlKey || evento.metaKey) return;
    evento.preventDefault();
    setSecao(proxima);
    evento.currentTarget.querySelector<HTMLElement>(`#secao-${proxima}`)?.focus();
  }

  // Every action of the screen reports into the one error box: a success clears it.
  const limparErro = () => setErro(null);
  const situacao = useSituacao({ aoConcluir: limparErro, aoFalhar: setErro });
  const senha = useNovaSenha({
    aoConcluir: (_r, { usuario }) => {
      setErro(null);
      avisar(`Senha de ${usuario.nome} trocada e as sessões abertas encerradas. Passe a senha nova por um canal seguro.`);
    },
    aoFalhar: setErro,
    aoTerminar: fecharDialogo,
  });
  const totp = useResetTotp({
    aoConcluir: () => {
      setErro(null);
      avisar("Verificação em duas etapas removida. A pessoa vai configurá-la no próximo acesso.");
    },
    aoFalhar: setErro,
    aoTerminar: fecharDialogo,
  });
  const exclusao = useExclusao({
    aoConcluir: (_r, { usuario, dados }) => {
      setErro(null);
      avisar(mensagemDeSaida(usuario.nome, dados));
    },
    aoFalhar: setErro,
    aoTerminar: fecharDialogo,
  });
  const criacao = useCriacaoUsuario({
    aoConcluir: () => {
      setCriando(false);
      setErro(null);
      avisar("Usuário criado. Passe a senha inicial por um canal seguro e peça para trocá-la.");
    },
    aoFalhar: setErro,
  });

  const mudarSituacao = situacao.disparar;
  const entrarComo = verComo.entrar;
  const acoes = useMemo<AcoesDaLinha>(
    () => ({
      alterarStatus: (usuario, status) => mudarSituacao({ usuario, status }),
      novaSenha: (usuario) => setDialogo({ tipo: "senha", usuario }),
      resetarTotp: (usuario) => setDialogo({ tipo: "totp", usuario }),
      excluir: (usuario) => setDialogo({ tipo: "excluir", usuario }),
      verComo: (usuario) => entrarComo(usuario).catch(setErro),
      falhou: setErro,
    }),
    [mudarSituacao, entrarComo],
  );

  const itens = usuarios.data?.itens ?? [];
  const ativos = itens.filter((u) => u.status === "ativo").length;

  return (
    <div className="tela-usuarios">
      <header className="cabeca-tela">
        <div>
          <h1>Usuários</h1>
          {usuarios.isSuccess && (
            <p className="fraco">
              {contagem(itens.length, "pessoa", "pessoas")} · {numero(ativos)} ativas
              {/* The team count speaks only once the teams are known: loading is not "none". */}
              {escrever
                ? equipes.isSuccess &&
                  (listaDeEquipes.length > 0
                    ? ` · ${contagem(listaDeEquipes.length, "equipe", "equipes")}`
                    : " · nenhuma equipe criada")
                : " na sua equipe"}
            </p>
          )}
        </div>
        {criar && (
          <button type="button" className="botao-principal" onClick={() => setCriando(true)}>
            Novo usuário
          </button>
        )}
      </header>
      {!escrever && (
        <p className="fraco explicacao-equipe">
          {criar
            ? "Aqui está a sua equipe. Você cria gente nela e exclui quem sai; trocar cargo e redefinir senha são com quem administra a empresa."
            : "Aqui está a sua equipe. Criar pessoa, trocar cargo e redefinir senha são com quem administra a empresa."}
        </p>
      )}
      <AvisoRapido key={aviso?.vez} texto={aviso?.texto} />
      {erro !== null && <CaixaErro erro={erro} chamarAtencao />}
      {criando && (
        <FormNovoUsuario
          escrever={escrever}
          atribuiveis={usuarios.data?.papeisAtribuiveis}
          enviando={criacao.isPending}
          aoCriar={criacao.disparar}
          aoCancelar={() => setCriando(false)}
        />
      )}
      {escrever && (
        <div role="tablist" aria-label="Seções" className="secoes" onKeyDown={teclarNasSecoes}>
          {SECOES.map((nome) => (
            <button
              key={nome}
              type="button"
              role="tab"
              id={`secao-${nome}`}
              aria-controls={`painel-${nome}`}
              aria-selected={secao === nome}
              tabIndex={secao === nome ? 0 : -1}
              className={secao === nome ? "secao ativa" : "secao"}
              onClick={() => setSecao(nome)}
            >
              {nome === "pessoas" ? "Pessoas" : "Equipes"}{" "}
              <span className="secao-contagem">{numero(nome === "pessoas" ? itens.length : listaDeEquipes.length)}</span>
            </button>
          ))}
        </div>
      )}
      {escrever && secao === "equipes" ? (
        <div role="tabpanel" id="painel-equipes" aria-labelledby="secao-equipes">
          <CartaoEquipes />
        </div>
      ) : (
        <section
          className="cartao"
          {...(escrever ? { role: "tabpanel", id: "painel-pessoas", "aria-labelledby": "secao-pessoas" } : {})}
        >
          <ChaveConsulta consulta={usuarios} o="os usuários">
            {(resposta) => (
              <ListaPessoas
                resposta={resposta}
                euId={eu?.usuario.id}
                escrever={escrever}
                mover={mover}
                equipes={listaDeEquipes}
                trocandoVisao={verComo.trocando}
                acoes={acoes}
              />
            )}
          </ChaveConsulta>
        </section>
      )}
      {dialogo?.tipo === "senha" && (
        <DialogoNovaSenha
          usuario={dialogo.usuario}
          enviando={senha.isPending}
          aoCancelar={fecharDialogo}
          aoTrocar={(senhaNova) => senha.disparar({ usuario: dialogo.usuario, senhaNova })}
        />
      )}
      {dialogo?.tipo === "totp" && (
        <DialogoConfirmacao
          titulo={`Resetar a verificação de ${dialogo.usuario.nome}?`}
          confirmar="Resetar"
          ocupado={totp.isPending}
          aoCancelar={fecharDialogo}
          aoConfirmar={() => totp.disparar(dialogo.usuario)}
        >
          <p>
            Use isto quando a pessoa perder o celular. As sessões abertas dela são encerradas e ela configura tudo de novo no
            próximo acesso.
          </p>
        </DialogoConfirmacao>
      )}
      {dialogo?.tipo === "excluir" && (
        <DialogoExclusao
          usuario={dialogo.usuario}
          enviando={exclusao.isPending}
          aoCancelar={fecharDialogo}
          aoConfirmar={(dados) => exclusao.disparar({ usuario: dialogo.usuario, dados })}
        />
      )}
    </div>
  );
}
