import { useEffect, useMemo, useState } from "react";
import type { Aba, FonteAbas, Silencio } from "../plataforma/abas";

const ignorar = () => undefined;

/** The tab list as the source last told it; actions go out and are never awaited. */
export function useAbas(fonte: FonteAbas) {
  const [abas, setAbas] = useState<Aba[]>([]);
  const [carregando, setCarregando] = useState(true);

  useEffect(() => {
    let emUso = true;
    fonte.listar().then(
      (lista) => {
        if (emUso) setAbas(lista);
      },
      ignorar,
    ).finally(() => {
      if (emUso) setCarregando(false);
    });
    const parar = fonte.aoAtualizar((lista) => {
      if (emUso) setAbas(lista);
    });
    return () => {
      emUso = false;
      parar();
    };
  }, [fonte]);

  const acoes = useMemo(
    () => ({
      ativar: (contaId: string) => void fonte.ativar(contaId).catch(ignorar),
      adicionar: () => void fonte.adicionar().catch(ignorar),
      remover: (contaId: string, deslogar: boolean) => void fonte.remover(contaId, deslogar).catch(ignorar),
      apelidar: (contaId: string, apelido: string) => void fonte.apelidar(contaId, apelido).catch(ignorar),
      reordenar: (ordem: string[]) => void fonte.reordenar(ordem).catch(ignorar),
      recarregar: (contaId: string) => void fonte.recarregar(contaId).catch(ignorar),
      colorir: (contaId: string, cor: number) => void fonte.colorir(contaId, cor).catch(ignorar),
      silenciar: (contaId: string, por: Silencio) => void fonte.silenciar(contaId, por).catch(ignorar),
    }),
    [fonte],
  );

  return { abas, ativa: abas.find((aba) => aba.ativa), carregando, ...acoes };
}
