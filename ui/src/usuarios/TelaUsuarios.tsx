import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useMemo, useState } from "react";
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
type Secao = "pessoas" | "equipes";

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
  const [ocupado, setOcupado] = useState(false);
  const [secao, setSecao] = useState<Secao>("pessoas");

  const acoes = useMemo<AcoesDaLinha>(() => {
    const recarregar = (...chavesDe: Array<readonly unknown[]>) =>
      Promise.all(chavesDe.map((queryKey) => cache.invalidateQueries({ queryKey })));
    return {
      async alterarPapel(usuario, papel) {
        try {
          await cliente.patch(caminhoDe(usuario), { papel });
          await recarregar(chaves.usuarios());
        } catch (falha) {
          setErro(falha);
        }
      },
      alterarStatus(usuario, status) {
        cliente.patch(caminhoDe(usuario), { status }).then(
          () => recarregar(chaves.usuarios()),
          (falha: unknown) => setErro(falha),
        );
      },
      novaSenha: (usuario) => setDialogo({ tipo: "senha", usuario }),
      resetarTotp: (usuario) => setDialogo({ tipo: "totp", usuario }),
      excluir: (usuario) => setDialogo({ tipo: "excluir", usuario }),
      verComo(usuario) {
        verComo.entrar(usuario).catch((falha: unknown) => setErro(falha));
      },
      async moverPara(usuario, equipeId) {
        await cliente.put(`/v1/equipes/movimento/${encodeURIComponent(usuario.id)}`, { equipeId });
        void recarregar(chaves.usuarios(), chaves.equipes(), chaves.conversas());
      },
    };
  }, [cliente, cache, verComo.entrar]);

  async function executar(acao: () => Promise<void>) {
    setOcupado(true);
    try {
      await acao();
      setErro(null);
    } catch (falha) {
      setErro(falha);
    } finally {
      setOcupado(false);
      setDialogo(null);
    }
  }

  async function criarUsuario(novo: NovoUsuario) {
    try {
      await cliente.post("/v1/usuarios", novo);
      setCriando(false);
      setErro(null);
      avisar("Usuário criado. Passe a senha inicial por um canal seguro e peça para trocá-la.");
      void cache.invalidateQueries({ queryKey: chaves.usuarios() });
    } catch (falha) {
      setErro(falha);
    }
  }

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
      {erro !== null && <CaixaErro erro={erro} />}
      {criando && (
        <FormNovoUsuario
          escrever={escrever}
          atribuiveis={usuarios.data?.papeisAtribuiveis}
          aoCriar={criarUsuario}
          aoCancelar={() => setCriando(false)}
        />
      )}
      {escrever && (
        <div role="tablist" aria-label="Seções" className="secoes">
          {(["pessoas", "equipes"] as const).map((nome) => (
            <button
              key={nome}
              type="button"
              role="tab"
              id={`secao-${nome}`}
              aria-controls={`painel-${nome}`}
              aria-selected={secao === nome}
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
          aoCancelar={() => setDialogo(null)}
          aoTrocar={(senhaNova) =>
            executar(async () => {
              await cliente.post(caminhoDe(dialogo.usuario, "/senha"), { senhaNova });
              avisar(
                `Senha de ${dialogo.usuario.nome} trocada e as sessões abertas encerradas. Passe a senha nova por um canal seguro.`,
              );
            })
          }
        />
      )}
      {dialogo?.tipo === "totp" && (
        <DialogoConfirmacao
          titulo={`Resetar a verificação de ${dialogo.usuario.nome}?`}
          confirmar="Resetar"
          ocupado={ocupado}
          aoCancelar={() => setDialogo(null)}
          aoConfirmar={() =>
            void executar(async () => {
              await cliente.post(caminhoDe(dialogo.usuario, "/resetar-totp"));
              avisar("Verificação em duas etapas removida. A pessoa vai configurá-la no próximo acesso.");
              void cache.invalidateQueries({ queryKey: chaves.usuarios() });
            })
          }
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
          aoCancelar={() => setDialogo(null)}
          aoConfirmar={(exclusao) =>
            executar(async () => {
              await cliente.excluir(caminhoDe(dialogo.usuario), { numerosPara: exclusao.numerosPara });
              avisar(mensagemDeSaida(dialogo.usuario.nome, exclusao));
              void cache.invalidateQueries({ queryKey: chaves.usuarios() });
              void cache.invalidateQueries({ queryKey: chaves.contas() });
            })
          }
        />
      )}
    </div>
  );
}
