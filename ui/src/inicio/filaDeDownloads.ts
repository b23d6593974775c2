/** Runs at most `limite` tasks at a time; the rest wait their turn in order. */
export function criarFila(limite: number) {
  let ativos = 0;
  const espera: Array<() => void> = [];
  return {
    async executar<T>(tarefa: () => Promise<T>): Promise<T> {
      if (ativos < limite) ativos++;
      // A finished task hands its slot straight to the next in line, so a newcomer cannot jump in between.
      else await new Promise<void>((vez) => espera.push(vez));
      try {
        return await tarefa();
      } finally {
        const proximo = espera.shift();
        if (proximo) proximo();
        else ativos--;
      }
    },
    get emCurso() {
      return ativos;
    },
  };
}

/** Contact photos: four at a time, so a full waiting field does not choke the connection. */
export const filaDeFotos = criarFila(4);
