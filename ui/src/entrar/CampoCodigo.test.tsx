import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { CampoCodigo } from "./CampoCodigo";

function montar() {
  const aoCompletar = vi.fn();
  const { container } = render(
    <form>
      <CampoCodigo aoCompletar={aoCompletar} />
    </form>,
  );
  const caixa = (n: number) => screen.getByRole("textbox", { name: `Dígito ${n} de 6` }) as HTMLInputElement;
  const valores = () => [1, 2, 3, 4, 5, 6].map((n) => caixa(n).value).join("|");
  const oculto = () => (container.querySelector('input[type="hidden"][name="codigo"]') as HTMLInputElement).value;
  return { aoCompletar, caixa, valores, oculto };
}

describe("code field: typing", () => {
  it.each([
    { caso: "two digits into box 3", caixa: 3, texto: "12", valores: "||1|2||", foco: 5 },
    { caso: "six digits into box 1", caixa: 1, texto: "123456", valores: "1|2|3|4|5|6", foco: 6 },
    { caso: "seven digits into box 4 stop at the sixth box", caixa: 4, texto: "1234567", valores: "|||1|2|3", foco: 6 },
    { caso: "non-digits are stripped", caixa: 2, texto: "9a", valores: "|9||||", foco: 3 },
    { caso: "no digit at all leaves the box empty", caixa: 2, texto: "x", valores: "|||||", foco: null },
  ])("$caso", ({ caixa: n, texto, valores: esperado, foco }) => {
    const { caixa, valores } = montar();
    caixa(n).focus();
    fireEvent.change(caixa(n), { target: { value: texto } });
    expect(valores()).toBe(esperado);
    if (foco) expect(caixa(foco)).toHaveFocus();
  });

  it("calls the completion callback once the six boxes are full, and the hidden input carries the code", async () => {
    const { caixa, aoCompletar, oculto } = montar();
    await userEvent.click(caixa(1));
    await userEvent.keyboard("12345");
    expect(aoCompletar).not.toHaveBeenCalled();
    expect(oculto()).toBe("12345");
    await userEvent.keyboard("6");
    expect(aoCompletar).toHaveBeenCalledWith("123456");
    expect(caixa(6)).toHaveFocus();
  });

  it("labels the group and gives the one-time-code hint to the first box only", () => {
    const { caixa } = montar();
    expect(screen.getByRole("group", { name: "Código de seis dígitos" })).toBeInTheDocument();
    expect(caixa(1)).toHaveAttribute("autocomplete", "one-time-code");
    expect(caixa(2)).toHaveAttribute("autocomplete", "off");
    expect(caixa(1)).toHaveAttribute("inputmode", "numeric");
    expect(caixa(1)).toHaveFocus();
  });
});

describe("code field: keys", () => {
  it("Backspace in an empty box empties the previous one and moves there; in the first box it does nothing", async () => {
    const { caixa, valores } = montar();
    fireEvent.change(caixa(1), { target: { value: "12" } });
    expect(caixa(3)).toHaveFocus();
    await userEvent.keyboard("{Backspace}");
    expect(valores()).toBe("1|||||");
    expect(caixa(2)).toHaveFocus();
    await userEvent.keyboard("{Backspace}");
    expect(valores()).toBe("|||||");
    expect(caixa(1)).toHaveFocus();
    await userEvent.keyboard("{Backspace}");
    expect(valores()).toBe("|||||");
    expect(caixa(1)).toHaveFocus();
  });

  it("arrows move within the six boxes", async () => {
    const { caixa } = montar();
    await userEvent.keyboard("{ArrowLeft}");
    expect(caixa(1)).toHaveFocus();
    await userEvent.keyboard("{ArrowRight}{ArrowRight}");
    expect(caixa(3)).toHaveFocus();
    await userEvent.keyboard("{ArrowLeft}");
    expect(caixa(2)).toHaveFocus();
    await userEvent.click(caixa(6));
    await userEvent.keyboard("{ArrowRight}");
    expect(caixa(6)).toHaveFocus();
  });
});

describe("code field: paste", () => {
  it("six digits with a space between fill the boxes, focus the last and complete", async () => {
    const { caixa, valores, aoCompletar } = montar();
    await userEvent.click(caixa(3));
    await userEvent.paste(" 123 456 ");
    expect(valores()).toBe("1|2|3|4|5|6");
    expect(caixa(6)).toHaveFocus();
    expect(aoCompletar).toHaveBeenCalledWith("123456");
  });

  it("a text with letters opens the recovery input with the trimmed text; the button returns to empty boxes", async () => {
    const { caixa, valores, oculto, aoCompletar } = montar();
    await userEvent.click(caixa(2));
    await userEvent.paste("  abcd-efgh-ijkl  ");
    const recuperacao = screen.getByRole("textbox", { name: "Código de recuperação" });
    expect(recuperacao).toHaveValue("abcd-efgh-ijkl");
    expect(recuperacao).toBeRequired();
    expect(recuperacao).toHaveFocus();
    expect(oculto()).toBe("abcd-efgh-ijkl");
    expect(aoCompletar).not.toHaveBeenCalled();

    await userEvent.click(screen.getByRole("button", { name: "Digitar o código de 6 dígitos" }));
    expect(valores()).toBe("|||||");
    expect(oculto()).toBe("");
  });

  it("five digits are not a code: they go to the recovery input", async () => {
    const { caixa } = montar();
    await userEvent.click(caixa(1));
    await userEvent.paste("12345");
    expect(screen.getByRole("textbox", { name: "Código de recuperação" })).toHaveValue("12345");
  });
});
