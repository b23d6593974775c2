import { useQuery } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import { AvatarIniciais } from "../avatar/AvatarIniciais";
import { chaves } from "../consultas/chaves";
import { useSessao } from "../sessao/contexto";
import { filaDeFotos } from "./filaDeDownloads";
import { useVisivelUmaVez } from "./useVisivelUmaVez";

export const PRAZO_FOTO_MS = 20_000;

interface Props {
  contaId: string;
  conversaId: string;
  nome: string;
}

export function caminhoDaFoto(contaId: string, conversaId: string): string {
  return `/v1/conversas/canais/${encodeURIComponent(contaId)}/conversas/${encodeURIComponent(conversaId)}/foto`;
}

function useEnderecoDoBlob(blob: Blob | undefined): string | null {
  const [endereco, setEndereco] = useState<string | null>(null);
  useEffect(() => {
    if (!blob) return;
    const url = URL.createObjectURL(blob);
    setEndereco(url);
    return () => {
      URL.revokeObjectURL(url);
      setEndereco(null);
    };
  }, [blob]);
  return endereco;
}

/** The contact's photo, fetched once when first seen; the initials stand in until then and on failure. */
export function FotoContato({ contaId, conversaId, nome }: Props) {
  const { cliente } = useSessao();
  const ref = useRef<HTMLSpanElement>(null);
  const visivel = useVisivelUmaVez(ref);
  const caminho = caminhoDaFoto(contaId, conversaId);
  const foto = useQuery({
    queryKey: chaves.arquivo(caminho),
    queryFn: () => filaDeFotos.executar(() => cliente.baixar(caminho, { prazoMs: PRAZO_FOTO_MS })),
    enabled: visivel,
    staleTime: Infinity,
    gcTime: Infinity,
    retry: false,
    retryOnMount: false,
  });
  const endereco = useEnderecoDoBlob(foto.data);
  const [quebrada, setQuebrada] = useState(false);
  return (
    <span ref={ref} className="foto-contato">
      {endereco && !quebrada ? (
        <img src={endereco} alt="" onError={() => setQuebrada(true)} />
      ) : (
        <AvatarIniciais nome={nome} />
      )}
    </span>
  );
}
