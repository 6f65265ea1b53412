! Quorvanta from Fortran: bind(C) interfaces, bivnor by value and
! fastbivnor by reference.
!   gfortran example.f90 -L DIR -lquorvanta -Wl,-rpath,DIR
module quorvanta
  use, intrinsic :: iso_c_binding, only: c_double, c_int32_t
  implicit none
  interface
    function alnorm(x, upper) bind(C, name="alnorm")
      import :: c_double, c_int32_t
      real(c_double), value :: x
      integer(c_int32_t), value :: upper
      real(c_double) :: alnorm
    end function alnorm

    function bivnor(h, k, r) bind(C, name="bivnor")
      import :: c_double
      real(c_double), value :: h, k, r
      real(c_double) :: bivnor
    end function bivnor

    ! Every argument by reference, as Fortran passes them by default.
    function fastbivnor(h, k, r, result) bind(C, name="fastbivnor")
      import :: c_double
      real(c_double), intent(in) :: h, k, r
      real(c_double), intent(out) :: result
      real(c_double) :: fastbivnor
    end function fastbivnor
  end interface
end module quorvanta

program example
  use quorvanta
  use, intrinsic :: iso_fortran_env, only: int64
  implicit none
  real(c_double) :: h, k, r, p, returned

  write (*, '(a, z16.16)') 'alnorm(1, 1) = ', transfer(alnorm(1.0_c_double, 1_c_int32_t), 0_int64)
  write (*, '(a, z16.16)') 'bivnor(1, 1, 0.5) = ', transfer(bivnor(1.0_c_double, 1.0_c_double, 0.5_c_double), 0_int64)
  h = 1.0_c_double
  k = -0.2_c_double
  r = 0.6_c_double
  returned = fastbivnor(h, k, r, p)
  write (*, '(a, z16.16)') 'fastbivnor(1, -0.2, 0.6) = ', transfer(p, 0_int64)
end program example
