import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useMemo, useState, type KeyboardEvent } from "react";
import { chaves } from "../consultas/chaves";
import { CartaoEquipes } from "../equipes/CartaoEquipes";
import { useEquipes } from "../equipes/useEquipes";
import { AvisoRapido } from "../erros/AvisoRapido";
import { CaixaErro } from "../erros/CaixaErro";
import { ChaveConsulta } from "../erros/ChaveConsulta";
import { DialogoConfirmacao } from "../erros/DialogoConfirmacao";
import { useAviso } from "../erros/useAviso";
import { contagem, numero } from "../formato/formato";
import { useSessao } from "../sessao/contexto";
import { useVerComo } from "../ver-como/contexto";
import type { AcoesDaLinha } from "./acoes";
import { DialogoExclusao, type Exclusao } from "./DialogoExclusao";
import { DialogoNovaSenha } from "./DialogoNovaSenha";
import { FormNovoUsuario, type NovoUsuario } from "./FormNovoUsuario";
import { ListaPessoas } from "./ListaPessoas";
import type { RespostaUsuarios, Usuario } from "./tipos";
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

const caminhoDe = (usuario: Usuario, resto = "") => `/v1/usuarios/${encodeURIComponent(usuario.id)}${resto}`;
const semResposta: RespostaUsuarios = { itens: [] };

function mensagemDeSaida(nome: string, { numeros, destino }: Exclusao): string {
  if (numeros === 0) return `${nome} saiu do sistema.`;
  if (destino) return `${nome} saiu do sistema. ${numeros} número(s) passaram para ${destino}, conectados como estavam.`;
  return `${nome} saiu do sistema. ${numeros} número(s) ficaram sem dono.`;
}

export function TelaUsuarios() {
  const { cliente, eu, pode } = useSessao();
  const verComo = useVerComo();
  const cache = useQueryClient();
  const escrever = pode("usuarios:escrever");
  const criar = pode("usuarios:criar");
  const mover = pode("equipes:mover");
  const usuarios = useQuery({
    queryKey: chaves.usuarios(),
    queryFn: () => cliente.get<RespostaUsuarios>("/v1/usuarios"),
    select: (resposta) => resposta ?? semResposta,
  });
  const equipes = useEquipes(escrever);
  const listaDeEquipes = useMemo(() => equipes.data ?? [], [equipes.data]);
  const { aviso, avisar } = useAviso();
  const [erro, setErro] = useState<unknown>(null);
  const [criando, setCriando] = useState(false);
  const [dialogo, setDialogo] = useState<Dialogo>(null);
  const [secao, setSecao] = useState<Secao>("pessoas");
  const recarregar = (...chavesDe: Array<readonly unknown[]>) => {
    for (const queryKey of chavesDe) void cache.invalidateQueries({ queryKey });
  };
  const fecharDialogo = () => setDialogo(null);

  function teclarNasSecoes(evento: KeyboardEvent<HTMLDivElement>) {
    const proxima = proximaSecao(evento.key, secao);
    if (!proxima || evento.altKey || evento.ctrlKey || evento.metaKey) return;
    evento.preventDefault();
    setSecao(proxima);
    evento.currentTarget.querySelector<HTMLElement>(`#secao-${proxima}`)?.focus();
  }

  const situacao = useMutation({
    mutationFn: ({ usuario, status }: { usuario: Usuario; status: "ativo" | "bloqueado" }) =>
      cliente.patch(caminhoDe(usuario), { status }),
    onSuccess: () => {
      setErro(null);
      recarregar(chaves.usuarios());
    },
    onError: setErro,
  });

  const senha = useMutation({
    mutationFn: ({ usuario, senhaNova }: { usuario: Usuario; senhaNova: string }) =>
      cliente.post(caminhoDe(usuario, "/senha"), { senhaNova }),
    onSuccess: (_r, { usuario }) => {
      setErro(null);
      avisar(`Senha de ${usuario.nome} trocada e as sessões abertas encerradas. Passe a senha nova por um canal seguro.`);
    },
    onError: setErro,
    onSettled: fecharDialogo,
  });

  const totp = useMutation({
    mutationFn: (usuario: Usuario) => cliente.post(caminhoDe(usuario, "/resetar-totp")),
    onSuccess: () => {
      setErro(null);
      avisar("Verificação em duas etapas removida. A pessoa vai configurá-la no próximo acesso.");
      recarregar(chaves.usuarios());
    },
    onError: setErro,
    onSettled: fecharDialogo,
  });

  const exclusao = useMutation({
    mutationFn: ({ usuario, dados }: { usuario: Usuario; dados: Exclusao }) =>
      cliente.excluir(caminhoDe(usuario), { numerosPara: dados.numerosPara }),
    onSuccess: (_r, { usuario, dados }) => {
      setErro(null);
      avisar(mensagemDeSaida(usuario.nome, dados));
      recarregar(chaves.usuarios(), chaves.contas());
    },
    onError: setErro,
    onSettled: fecharDialogo,
  });

  const criacao = useMutation({
    mutationFn: (novo: NovoUsuario) => cliente.post("/v1/usuarios", novo),
    onSuccess: () => {
      setCriando(false);
      setErro(null);
      avisar("Usuário criado. Passe a senha inicial por um canal seguro e peça para trocá-la.");
      recarregar(chaves.usuarios());
    },
    onError: setErro,
  });

  const mudarSituacao = situacao.mutate;
  const acoes = useMemo<AcoesDaLinha>(
    () => ({
      alterarStatus: (usuario, status) => mudarSituacao({ usuario, status }),
      novaSenha: (usuario) => setDialogo({ tipo: "senha", usuario }),
      resetarTotp: (usuario) => setDialogo({ tipo: "totp", usuario }),
      excluir: (usuario) => setDialogo({ tipo: "excluir", usuario }),
      verComo: (usuario) => verComo.entrar(usuario).catch(setErro),
      falhou: setErro,
    }),
    [mudarSituacao, verComo.entrar],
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
          aoCriar={criacao.mutate}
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
          aoTrocar={(senhaNova) => senha.mutate({ usuario: dialogo.usuario, senhaNova })}
        />
      )}
      {dialogo?.tipo === "totp" && (
        <DialogoConfirmacao
          titulo={`Resetar a verificação de ${dialogo.usuario.nome}?`}
          confirmar="Resetar"
          ocupado={totp.isPending}
          aoCancelar={fecharDialogo}
          aoConfirmar={() => totp.mutate(dialogo.usuario)}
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
          aoConfirmar={(dados) => exclusao.mutate({ usuario: dialogo.usuario, dados })}
        />
      )}
    </div>
  );
}
