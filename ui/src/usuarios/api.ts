import { useQuery } from "@tanstack/react-query";
import { useAcao, type Retornos } from "../api/useAcao";
import { chaves } from "../consultas/chaves";
import { useSessao } from "../sessao/contexto";
import type { Exclusao } from "./DialogoExclusao";
import type { NovoUsuario } from "./FormNovoUsuario";
import type { PreviaExclusao, PreviaMovimento, RespostaUsuarios, Usuario } from "./tipos";

const caminhoDe = (usuario: Usuario, resto = "") => `/v1/usuarios/${encodeURIComponent(usuario.id)}${resto}`;
const semResposta: RespostaUsuarios = { itens: [] };

export function useUsuarios() {
  const { cliente } = useSessao();
  return useQuery({
    queryKey: chaves.usuarios(),
    queryFn: () => cliente.get<RespostaUsuarios>("/v1/usuarios"),
    select: (resposta) => resposta ?? semResposta,
  });
}

/** What deleting the person would leave behind; asked afresh each time the dialog opens. */
export function usePreviaExclusao(usuario: Usuario) {
  const { cliente } = useSessao();
  return useQuery({
    queryKey: chaves.exclusao(usuario.id),
    queryFn: () => cliente.get<PreviaExclusao>(caminhoDe(usuario, "/exclusao")),
    gcTime: 0,
  });
}

export function usePreviaMovimento(usuario: Usuario) {
  const { cliente } = useSessao();
  return useQuery({
    queryKey: chaves.movimento(usuario.id),
    queryFn: () => cliente.get<PreviaMovimento>(`/v1/equipes/movimento/${encodeURIComponent(usuario.id)}`),
    gcTime: 0,
  });
}

export type Situacao = { usuario: Usuario; status: "ativo" | "bloqueado" };

export function useSituacao(retornos: Retornos<Situacao, unknown>) {
  const { cliente } = useSessao();
  return useAcao(
    { enviar: ({ usuario, status }: Situacao) => cliente.patch(caminhoDe(usuario), { status }), invalidar: () => [chaves.usuarios()] },
    retornos,
  );
}

export function useNovaSenha(retornos: Retornos<{ usuario: Usuario; senhaNova: string }, unknown>) {
  const { cliente } = useSessao();
  return useAcao(
    {
      enviar: ({ usuario, senhaNova }: { usuario: Usuario; senhaNova: string }) =>
        cliente.post(caminhoDe(usuario, "/senha"), { senhaNova }),
    },
    retornos,
  );
}

export function useResetTotp(retornos: Retornos<Usuario, unknown>) {
  const { cliente } = useSessao();
  return useAcao(
    { enviar: (usuario: Usuario) => cliente.post(caminhoDe(usuario, "/resetar-totp")), invalidar: () => [chaves.usuarios()] },
    retornos,
  );
}

export function useExclusao(retornos: Retornos<{ usuario: Usuario; dados: Exclusao }, unknown>) {
  const { cliente } = useSessao();
  return useAcao(
    {
      enviar: ({ usuario, dados }: { usuario: Usuario; dados: Exclusao }) =>
        cliente.excluir(caminhoDe(usuario), { numerosPara: dados.numerosPara }),
      invalidar: () => [chaves.usuarios(), chaves.contas()],
    },
    retornos,
  );
}

export function useCriacaoUsuario(retornos: Retornos<NovoUsuario, unknown>) {
  const { cliente } = useSessao();
  return useAcao(
    { enviar: (novo: NovoUsuario) => cliente.post("/v1/usuarios", novo), invalidar: () => [chaves.usuarios()] },
    retornos,
  );
}

/** One per row: the select shows the role in flight until the list has it. */
export function useTrocaDePapel(usuario: Usuario, retornos: Retornos<string, unknown>) {
  const { cliente } = useSessao();
  return useAcao(
    {
      enviar: (papel: string) => cliente.patch(caminhoDe(usuario), { papel }),
      invalidar: () => [chaves.usuarios()],
      esperarRecarga: true,
    },
    retornos,
  );
}

export function useMovimento(usuario: Usuario, retornos: Retornos<string | null, unknown>) {
  const { cliente } = useSessao();
  return useAcao(
    {
      enviar: (equipeId: string | null) =>
        cliente.put(`/v1/equipes/movimento/${encodeURIComponent(usuario.id)}`, { equipeId }),
      invalidar: () => [chaves.usuarios(), chaves.equipes(), chaves.conversas()],
    },
    retornos,
  );
}
